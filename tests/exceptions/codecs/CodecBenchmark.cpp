// Throughput of the checksum, digest and cipher on one 64 MB buffer, side by side with
// Python's binascii.crc_hqx, hashlib.md5 and zlib.crc32 on the same bytes.
// Usage: CodecBenchmark [scratch file for the buffer]
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "codecs/BlockCipher.h"
#include "codecs/Crc16.h"
#include "codecs/Digest.h"

namespace {

// 64 MiB, which is 67,108,864 bytes; Throughput divides by 1e6, so its results are decimal
// megabytes per second, e.g. 67,108,864 bytes in 0.5 s gives about 134.2.
constexpr size_t kBufferSize = 64u << 20;

// Megabytes per second of the best of three runs.
double Throughput(const std::function<void()>& run) {
  // Starts far above any real duration so the first round always replaces it; keeping the minimum
  // of the three drops rounds slowed by other work on the machine.
  double best = 1e30;
  for (int round = 0; round < 3; ++round) {
    const auto start = std::chrono::steady_clock::now();
    run();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return kBufferSize / best / 1e6;
}

// One line of the peer script's output: its speed and the value it computed, kept as the text it
// printed.
struct TPeerResult {
  double MegabytesPerSecond = 0;
  std::string Value;
};

// Runs the peer script on the scratch file and reads whitespace-separated "name speed value"
// triples from its output until one fails to parse; a repeated name keeps its last line, and a
// script that cannot be started gives an empty map.
std::map<std::string, TPeerResult> RunPythonPeers(const std::string& scratch) {
  const std::string command = "python3 -B " BENCHMARK_PEERS " '" + scratch + "'";
  std::map<std::string, TPeerResult> peers;
  if (FILE* output = popen(command.c_str(), "r")) {
    // The widths 31 and 63 in the format leave room for the terminating null in these 32- and
    // 64-byte arrays.
    char name[32], value[64];
    double speed;
    while (std::fscanf(output, "%31s %lf %63s", name, &speed, value) == 3) peers[name] = {speed, value};
    pclose(output);
  }
  return peers;
}

// Zero-padded lowercase hex at least `digits` wide, e.g. Hex(0x1a, 4) gives "001a"; 20 characters
// hold all 16 digits of any 64-bit value.
std::string Hex(uint64_t value, int digits) {
  char text[20];
  std::snprintf(text, sizeof text, "%0*llx", digits, static_cast<unsigned long long>(value));
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string scratch =
      argc > 1 ? argv[1] : (std::filesystem::temp_directory_path() / "quillory-codec-benchmark.bin").string();
  std::vector<uint8_t> buffer(kBufferSize);
  // A fixed seed gives the same buffer on every run, so the printed checksums can be compared
  // across runs; each byte keeps the low 8 bits of a draw.
  std::mt19937 random(2026);
  for (auto& byte : buffer) byte = static_cast<uint8_t>(random());
  // Written before any timing so the Python peers read exactly these bytes; the temporary stream
  // is flushed and closed at the end of this statement, before the script is started.
  std::ofstream(scratch, std::ios::binary).write(reinterpret_cast<const char*>(buffer.data()), buffer.size());

  // ComputeCrc16 takes text, so the same bytes are viewed as characters without copying.
  const std::string_view text(reinterpret_cast<const char*>(buffer.data()), buffer.size());
  uint16_t crc16 = 0;
  TDigest digest{};
  uLong crc32Value = 0;
  std::vector<uint8_t> enciphered(buffer.size());
  SetCipherKey("benchmark");
  // Each lambda writes its result by reference, so the value printed later is the one from the
  // last of the three rounds.
  const double crc16Speed = Throughput([&] { crc16 = ComputeCrc16(text); });
  const double digestSpeed = Throughput([&] { digest = ComputeDigest(buffer.data(), buffer.size()); });
  const double encryptSpeed = Throughput([&] { EncryptBuffer(buffer.data(), enciphered.data(), buffer.size()); });
  // Decrypts in place, input and output being the same buffer; only the speed of these rounds is
  // used, their output is not checked.
  const double decryptSpeed = Throughput([&] { DecryptBuffer(enciphered.data(), enciphered.data(), buffer.size()); });
  // The cast to uInt is exact because 64 MB is far below 4 GiB.
  const double crc32Speed = Throughput([&] { crc32Value = crc32(0, buffer.data(), static_cast<uInt>(buffer.size())); });
  // The script runs only after all local timings, so it never competes with them for the
  // processor.
  std::map<std::string, TPeerResult> peers = RunPythonPeers(scratch);
  std::filesystem::remove(scratch);

  std::printf("%-22s %10s   %-26s %10s %8s\n", "routine (64 MB)", "MB/s", "Python peer", "MB/s", "ratio");
  // peers[peerName] inserts an empty result for a name the script did not print, giving a speed of
  // 0 and a ratio printed as 0.00 instead of a division by zero.
  const auto row = [&](const char* routine, double speed, const char* peerName, const char* peerLabel) {
    const TPeerResult& peer = peers[peerName];
    std::printf("%-22s %10.1f   %-26s %10.1f %8.2f\n", routine, speed, peerLabel, peer.MegabytesPerSecond,
                peer.MegabytesPerSecond > 0 ? speed / peer.MegabytesPerSecond : 0.0);
  };
  row("ComputeCrc16", crc16Speed, "crc_hqx", "binascii.crc_hqx");
  row("ComputeDigest", digestSpeed, "md5", "hashlib.md5");
  row("EncryptBuffer", encryptSpeed, "crc32", "zlib.crc32");
  row("DecryptBuffer", decryptSpeed, "crc32", "zlib.crc32");
  row("zlib crc32 (C)", crc32Speed, "crc32", "zlib.crc32");
  std::printf("CRC-16 %s (Python %s), CRC-32 %s (Python %s)\n", Hex(crc16, 4).c_str(), peers["crc_hqx"].Value.c_str(),
              Hex(crc32Value, 8).c_str(), peers["crc32"].Value.c_str());
  std::printf("digest of 64 MB (stale padding, not MD5): ");
  for (uint8_t byte : digest) std::printf("%02x", byte);
  std::printf("; hashlib.md5 %s\n", peers["md5"].Value.c_str());
  // The rows above have inserted all three names, so the size test fails only if the script
  // printed other names too; an absent crc_hqx has an empty Value, which never equals the four
  // digits Hex gives.
  return peers.size() == 3 && Hex(crc16, 4) == peers["crc_hqx"].Value ? EXIT_SUCCESS : EXIT_FAILURE;
}
