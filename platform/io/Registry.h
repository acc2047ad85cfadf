#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

#include "rt/Exception.h"

class TStringList;

// Raised when a registry value cannot be read or written.
QUILLORY_EXCEPTION_CLASS(ERegistryException, Exception)

// Access to the system registry through one open key at a time. Key paths that begin
// with "\" start at the root key; others start at the open key, or at the root key when
// none is open. Reading a value that is missing or of another type raises
// ERegistryException, as does any read or write without an open key.
class TRegistry {
 public:
  // `access` is the access asked for by OpenKey.
  explicit TRegistry(REGSAM access = KEY_ALL_ACCESS) : access_(access) {}
  ~TRegistry() { CloseKey(); }
  TRegistry(const TRegistry&) = delete;
  TRegistry& operator=(const TRegistry&) = delete;

  HKEY RootKey() const { return rootKey_; }
  // Closes the open key first.
  void SetRootKey(HKEY rootKey);
  HKEY CurrentKey() const { return currentKey_; }
  // The open key's path below the root key, without a leading "\".
  const std::string& CurrentPath() const { return currentPath_; }

  // Opens the key (creating it and its missing parents when canCreate is set) and makes
  // it the open key; false when it does not exist or cannot be opened.
  bool OpenKey(const std::string& key, bool canCreate);
  bool OpenKeyReadOnly(const std::string& key);
  void CloseKey();

  bool KeyExists(const std::string& key) const;
  // Deletes the key with every key below it; false when it could not be deleted.
  bool DeleteKey(const std::string& key);
  void GetKeyNames(TStringList& names) const;

  bool ValueExists(const std::string& name) const;
  bool DeleteValue(const std::string& name);
  void GetValueNames(TStringList& names) const;
  // The value's type (REG_SZ, REG_DWORD, ...) and size in bytes, -1 when it is missing.
  int32_t GetDataSize(const std::string& name) const;
  DWORD GetDataType(const std::string& name) const;

  int32_t ReadInteger(const std::string& name) const;  // a REG_DWORD value
  void WriteInteger(const std::string& name, int32_t value);
  std::string ReadString(const std::string& name) const;  // a REG_SZ or REG_EXPAND_SZ value, not expanded
  void WriteString(const std::string& name, const std::string& value);
  bool ReadBool(const std::string& name) const { return ReadInteger(name) != 0; }
  // Copies up to `size` bytes of a value of any type; returns the number copied.
  int32_t ReadBinaryData(const std::string& name, void* buffer, int32_t size) const;

 private:
  HKEY BaseKeyOf(const std::string& key) const;
  std::string FullPathOf(const std::string& key) const;
  bool Open(const std::string& key, REGSAM access, bool canCreate);
  HKEY OpenKeyOrRaise() const;
  void RaiseMissingOrWrongType(const std::string& name, DWORD expectedType, LONG status, DWORD actualType) const;
  void WriteData(const std::string& name, DWORD type, const void* data, DWORD size);

  REGSAM access_;
  HKEY rootKey_ = HKEY_CURRENT_USER;
  HKEY currentKey_ = nullptr;
  std::string currentPath_;
};
