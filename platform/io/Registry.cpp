/*
 * TRegistry holds one open key handle and that key's path below the root key. BaseKeyOf and
 * FullPathOf decide whether a path is resolved from the root key or from the open key, and Open
 * records the result. Value reads ask for the size and type first, then the data.
 * RaiseMissingOrWrongType turns failed status codes and type mismatches into messages naming the
 * value and the key's path.
 */
#include "io/Registry.h"

#include <algorithm>
#include <vector>

#include "io/StringList.h"
#include "io/SystemErrorText.h"

namespace {

bool IsAbsolute(const std::string& key) { return !key.empty() && key[0] == '\\'; }

std::string WithoutLeadingSeparator(const std::string& key) { return IsAbsolute(key) ? key.substr(1) : key; }

const char* TypeName(DWORD type) {
  switch (type) {
    case REG_SZ: return "string";
    case REG_EXPAND_SZ: return "expandable string";
    case REG_DWORD: return "integer";
    case REG_BINARY: return "binary";
    case REG_MULTI_SZ: return "string list";
    default: return "unknown";
  }
}

}  // namespace

void TRegistry::SetRootKey(HKEY rootKey) {
  CloseKey();
  rootKey_ = rootKey;
}

HKEY TRegistry::BaseKeyOf(const std::string& key) const {
  return IsAbsolute(key) || !currentKey_ ? rootKey_ : currentKey_;
}

// Example: open path "Software\App" with key "Sub" gives "Software\App\Sub". Key "\Other" gives
// "Other". An empty key gives the open path itself.
std::string TRegistry::FullPathOf(const std::string& key) const {
  const std::string relative = WithoutLeadingSeparator(key);
  if (IsAbsolute(key) || !currentKey_ || currentPath_.empty()) return relative;
  return relative.empty() ? currentPath_ : currentPath_ + "\\" + relative;
}

bool TRegistry::Open(const std::string& key, REGSAM access, bool canCreate) {
  HKEY opened = nullptr;
  const std::string relative = WithoutLeadingSeparator(key);
  // The system's create call also makes any missing parent keys.
  const LONG status =
      canCreate ? RegCreateKeyExA(BaseKeyOf(key), relative.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, access,
                                  nullptr, &opened, nullptr)
                : RegOpenKeyExA(BaseKeyOf(key), relative.c_str(), 0, access, &opened);
  // On failure the key that was open stays open with its path unchanged.
  if (status != ERROR_SUCCESS) return false;
  // The path is worked out before CloseKey, because FullPathOf reads currentKey_ and currentPath_,
  // which CloseKey clears.
  std::string path = FullPathOf(key);
  CloseKey();
  currentKey_ = opened;
  currentPath_ = std::move(path);
  return true;
}

bool TRegistry::OpenKey(const std::string& key, bool canCreate) { return Open(key, access_, canCreate); }

bool TRegistry::OpenKeyReadOnly(const std::string& key) { return Open(key, KEY_READ, false); }

void TRegistry::CloseKey() {
  if (currentKey_) RegCloseKey(currentKey_);
  currentKey_ = nullptr;
  currentPath_.clear();
}

bool TRegistry::KeyExists(const std::string& key) const {
  HKEY probe = nullptr;
  // The probe asks for read access, so a key that exists but denies reading reports false.
  if (RegOpenKeyExA(BaseKeyOf(key), WithoutLeadingSeparator(key).c_str(), 0, KEY_READ, &probe) != ERROR_SUCCESS)
    return false;
  RegCloseKey(probe);
  return true;
}

bool TRegistry::DeleteKey(const std::string& key) {
  const std::string relative = WithoutLeadingSeparator(key);
  // A path that is empty, or only "\", is refused before any system call.
  return !relative.empty() && RegDeleteTreeA(BaseKeyOf(key), relative.c_str()) == ERROR_SUCCESS;
}

HKEY TRegistry::OpenKeyOrRaise() const {
  if (!currentKey_) throw ERegistryException("No registry key is open");
  return currentKey_;
}

void TRegistry::GetKeyNames(TStringList& names) const {
  const HKEY key = OpenKeyOrRaise();
  DWORD count = 0, longest = 0;
  names.Clear();
  // The longest name length comes without room for the terminating NUL, hence the added byte. If
  // the query fails, the list stays empty.
  if (RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &count, &longest, nullptr, nullptr, nullptr, nullptr, nullptr,
                       nullptr) != ERROR_SUCCESS)
    return;
  std::vector<char> name(longest + 1);
  for (DWORD i = 0; i < count; ++i) {
    // Reset on each pass, since the enumeration call overwrites it with the name's length. Entries
    // whose call fails are skipped.
    DWORD length = static_cast<DWORD>(name.size());
    if (RegEnumKeyExA(key, i, name.data(), &length, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS)
      names.Add(std::string(name.data(), length));
  }
}

void TRegistry::GetValueNames(TStringList& names) const {
  const HKEY key = OpenKeyOrRaise();
  DWORD count = 0, longest = 0;
  names.Clear();
  if (RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, &longest, nullptr, nullptr,
                       nullptr) != ERROR_SUCCESS)
    return;
  std::vector<char> name(longest + 1);
  for (DWORD i = 0; i < count; ++i) {
    DWORD length = static_cast<DWORD>(name.size());
    if (RegEnumValueA(key, i, name.data(), &length, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS)
      names.Add(std::string(name.data(), length));
  }
}

// Without an open key this returns false rather than raising.
bool TRegistry::ValueExists(const std::string& name) const { return GetDataSize(name) >= 0; }

bool TRegistry::DeleteValue(const std::string& name) {
  return currentKey_ && RegDeleteValueA(currentKey_, name.c_str()) == ERROR_SUCCESS;
}

int32_t TRegistry::GetDataSize(const std::string& name) const {
  DWORD size = 0;
  if (!currentKey_ || RegQueryValueExA(currentKey_, name.c_str(), nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS)
    return -1;
  return static_cast<int32_t>(size);
}

DWORD TRegistry::GetDataType(const std::string& name) const {
  DWORD type = REG_NONE;
  if (!currentKey_ || RegQueryValueExA(currentKey_, name.c_str(), nullptr, &type, nullptr, nullptr) != ERROR_SUCCESS)
    return REG_NONE;
  return type;
}

// Checked in this order: a missing value, then any system error other than ERROR_MORE_DATA, then a
// type mismatch. A too-large value reports ERROR_MORE_DATA with its real type, so it falls to the
// type message. Every path throws.
void TRegistry::RaiseMissingOrWrongType(const std::string& name, DWORD expectedType, LONG status,
                                        DWORD actualType) const {
  const std::string where = "\"" + name + "\" in \"" + currentPath_ + "\"";
  if (status == ERROR_FILE_NOT_FOUND) throw ERegistryException("Registry value " + where + " does not exist");
  if (status != ERROR_SUCCESS && status != ERROR_MORE_DATA)
    throw ERegistryException("Cannot read registry value " + where + ". " + SystemErrorText(status));
  throw ERegistryException("Registry value " + where + " is of type " + TypeName(actualType) + ", not " +
                           TypeName(expectedType));
}

int32_t TRegistry::ReadInteger(const std::string& name) const {
  const HKEY key = OpenKeyOrRaise();
  DWORD type = REG_NONE, value = 0, size = sizeof value;
  const LONG status = RegQueryValueExA(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  // Only a four-byte REG_DWORD is accepted. A larger value of another type fails with
  // ERROR_MORE_DATA and is reported as the wrong type.
  if (status != ERROR_SUCCESS || type != REG_DWORD || size != sizeof value)
    RaiseMissingOrWrongType(name, REG_DWORD, status, type);
  return static_cast<int32_t>(value);
}

std::string TRegistry::ReadString(const std::string& name) const {
  const HKEY key = OpenKeyOrRaise();
  DWORD type = REG_NONE, size = 0;
  LONG status = RegQueryValueExA(key, name.c_str(), nullptr, &type, nullptr, &size);
  if (status == ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ)) {
    // The size counts a terminating NUL when one is stored.
    std::string value(size, '\0');
    status = RegQueryValueExA(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &size);
    if (status == ERROR_SUCCESS) {
      // Example: stored "abc\0" with size 4 gives "abc". Stored "abc" with size 3 finds no NUL, so
      // it keeps 3 bytes. An embedded NUL cuts the text there.
      value.resize(std::min<size_t>(size, value.find('\0')));  // stored with or without its final NUL
      return value;
    }
  }
  // RaiseMissingOrWrongType always throws, so the return below is never reached.
  RaiseMissingOrWrongType(name, REG_SZ, status, type);
  return {};
}

int32_t TRegistry::ReadBinaryData(const std::string& name, void* buffer, int32_t size) const {
  const HKEY key = OpenKeyOrRaise();
  DWORD type = REG_NONE, stored = 0;
  // The type is not checked, so any value's bytes can be read. The size is asked first to size the
  // local copy.
  LONG status = RegQueryValueExA(key, name.c_str(), nullptr, &type, nullptr, &stored);
  std::vector<BYTE> data(stored);
  if (status == ERROR_SUCCESS) status = RegQueryValueExA(key, name.c_str(), nullptr, &type, data.data(), &stored);
  if (status != ERROR_SUCCESS) RaiseMissingOrWrongType(name, REG_BINARY, status, type);
  // Example: 16 stored bytes into a 4-byte buffer copies 4, and 4 is returned.
  const int32_t copied = std::min<int32_t>(size, static_cast<int32_t>(stored));
  std::copy_n(data.begin(), copied, static_cast<BYTE*>(buffer));
  return copied;
}

void TRegistry::WriteData(const std::string& name, DWORD type, const void* data, DWORD size) {
  const LONG status = RegSetValueExA(OpenKeyOrRaise(), name.c_str(), 0, type, static_cast<const BYTE*>(data), size);
  if (status != ERROR_SUCCESS)
    throw ERegistryException("Cannot write registry value \"" + name + "\" in \"" + currentPath_ + "\". " +
                             SystemErrorText(status));
}

void TRegistry::WriteInteger(const std::string& name, int32_t value) {
  // The bits are stored as they are, so -1 becomes 0xFFFFFFFF; ReadInteger casts them back to -1.
  const DWORD bits = static_cast<DWORD>(value);
  WriteData(name, REG_DWORD, &bits, sizeof bits);
}

void TRegistry::WriteString(const std::string& name, const std::string& value) {
  // The added byte stores the terminating NUL with the text; ReadString trims it off again.
  WriteData(name, REG_SZ, value.c_str(), static_cast<DWORD>(value.size() + 1));
}
