#include "debuginfo/OptionBlockReader.h"

#include <cstring>
#include <vector>

#include "codecs/BlockCipher.h"
#include "codecs/Inflate.h"
#include "debuginfo/OwnDebugRecords.h"
#include "io/MemoryStream.h"
#include "options/OptionsStream.h"
#include "rt/StandardErrors.h"

namespace {

// Reads forward through a block of memory in place; running past its end raises
// EReadError. The block is read where it lies: the tables are a megabyte or more, and
// each copy of them costs the module's load.
class TBlockReader {
 public:
  TBlockReader(const uint8_t* data, size_t size) : stream_(data, size) {}
  template <class T>
  T Value() {
    T value;
    stream_.ReadBuffer(&value, sizeof value);
    return value;
  }
  // The next `count` bytes where they lie.
  const uint8_t* Bytes(uint32_t count) {
    if (count > Remaining()) throw EReadError("Stream read error");
    const uint8_t* bytes = stream_.Memory() + stream_.Position();
    stream_.Seek(count, SeekOrigin::Current);
    return bytes;
  }
  uint32_t Remaining() { return static_cast<uint32_t>(stream_.Size() - stream_.Position()); }
  TStream& Stream() { return stream_; }

 private:
  class TView : public TCustomMemoryStream {
   public:
    TView(const uint8_t* data, size_t size) { SetPointer(const_cast<uint8_t*>(data), static_cast<int64_t>(size)); }
  };
  TView stream_;
};

uint16_t StoredVersion(uint16_t version) { return version >= 600 && version <= 602 ? version % 600 + 6000 : version; }

void LoadOptions(TVeltrixModuleInfo& record, std::vector<uint8_t> bytes) {
  TMemoryStream stream(std::move(bytes));
  OptionsStreamVersion = record.OptionDataVersion;
  record.Options->LoadFromStream(stream);
}

bool CheckOpens(const uint8_t check[4], const std::string& password) {
  SetCipherKey(password);
  uint8_t plain[4];
  DecryptBuffer(check, plain, sizeof plain);
  uint32_t value;
  std::memcpy(&value, plain, sizeof value);
  return value == kOptionDataMagic;
}

// Asks the module for its password, then the component's handlers, until the check
// value opens.
void OpenEncipheredPart(TVeltrixModuleInfo& record, const uint8_t check[4], const TOptionBlockSources& sources) {
  if (sources.FromModule) sources.FromModule(record, record.Password);
  record.DataReadable = CheckOpens(check, record.Password);
  if (!record.DataReadable && sources.FromComponent && sources.FromComponent(record, record.Password))
    record.DataReadable = CheckOpens(check, record.Password);
}

// The tables after their length, kept in `block`, the memory that `data` reads, instead
// of a copy of them.
void KeepDebugTables(TVeltrixModuleInfo& record, TBlockReader& data, std::vector<uint8_t> block) {
  const uint32_t length = data.Value<uint32_t>();
  const size_t offset = block.size() - data.Remaining();
  data.Bytes(length);
  record.OwnDebugRecords = std::make_unique<TOwnDebugTables>(std::move(block), offset, length);
}

}  // namespace

bool ReadResourceOptionData(const uint8_t* block, size_t size, TVeltrixModuleInfo& record,
                            const TOptionBlockSources& sources) {
  try {
    TBlockReader data(block, size);
    if (data.Value<uint32_t>() != kOptionDataMagic) return false;
    record.OptionDataVersion = StoredVersion(data.Value<uint16_t>());
    record.OptionDataDateTime = data.Value<double>();
    if (record.OptionDataVersion >= 6000) data.Value<uint16_t>();  // flags byte and a second byte
    const bool current = record.OptionDataVersion >= 500;
    if (current) {
      data.Bytes(data.Value<uint32_t>());  // the directory: nothing here needs what it records
      const uint32_t packedLength = data.Value<uint32_t>();
      const uint8_t* packed = data.Bytes(packedLength);
      std::vector<uint8_t> options = DecompressBuf(packed, packedLength);
      if (options.empty()) return false;
      LoadOptions(record, std::move(options));
      const uint8_t* check = data.Bytes(4);
      if (sources.Refreshing) return true;  // the rest holds only the tables
      OpenEncipheredPart(record, check, sources);
    }
    const uint32_t restLength = data.Remaining();
    const uint8_t* rest = data.Bytes(restLength);
    const bool packed = record.OptionDataVersion >= 450;
    std::vector<uint8_t> tail = packed ? DecompressBuf(rest, restLength) : std::vector<uint8_t>(rest, rest + restLength);
    if (packed && tail.empty()) return false;
    TBlockReader tailData(tail.data(), tail.size());
    if (!current) {
      // Before version 500 the options come here, and the tables follow where they end.
      OptionsStreamVersion = record.OptionDataVersion;
      record.Options->LoadFromStream(tailData.Stream());
    }
    if (!sources.Refreshing) KeepDebugTables(record, tailData, std::move(tail));
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool ReadAppendedOptionData(const uint8_t* tail, size_t size, TVeltrixModuleInfo& record, bool refreshing) {
  try {
    if (size < 8) return false;
    uint32_t magic, length;
    std::memcpy(&magic, tail + size - 4, 4);
    std::memcpy(&length, tail + size - 8, 4);
    if (magic != kOptionDataMagic || length > size - 8) return false;
    TBlockReader block(tail + size - 8 - length, length);
    record.OptionDataVersion = StoredVersion(block.Value<uint16_t>());
    record.OptionDataDateTime = block.Value<double>();
    OptionsStreamVersion = record.OptionDataVersion;
    record.Options->LoadFromStream(block.Stream());
    if (!refreshing) KeepDebugTables(record, block, std::vector<uint8_t>(tail + size - 8 - length, tail + size - 8));
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

uint16_t ResourceOptionDataVersion(const uint8_t* block, size_t size) {
  uint32_t magic;
  uint16_t version;
  if (size < 6) return 0;
  std::memcpy(&magic, block, 4);
  std::memcpy(&version, block + 4, 2);
  return magic == kOptionDataMagic ? StoredVersion(version) : 0;
}

uint16_t AppendedOptionDataVersion(const uint8_t* tail, size_t size) {
  uint32_t magic, length;
  uint16_t version;
  if (size < 10) return 0;
  std::memcpy(&magic, tail + size - 4, 4);
  std::memcpy(&length, tail + size - 8, 4);
  if (magic != kOptionDataMagic || length < 2 || length > size - 8) return 0;
  std::memcpy(&version, tail + size - 8 - length, 2);
  return StoredVersion(version);
}
