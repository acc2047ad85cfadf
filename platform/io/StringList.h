#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class TStream;

// What a sorted list does with a string it already holds.
enum class TDuplicates { dupIgnore, dupAccept, dupError };

// An ordered list of texts. Comparisons ignore ASCII case unless CaseSensitive is set.
// A sorted list keeps its order on every Add (SetText adds line by line, so the
// Duplicates policy applies to it); Insert, SetString and CustomSort are
// refused on it. Errors raise EStringListError.
class TStringList {
 public:
  using CompareFunction = std::function<int(const std::string&, const std::string&)>;

  TStringList() = default;

  int Count() const { return static_cast<int>(items_.size()); }
  const std::string& operator[](int index) const { return Strings(index); }
  const std::string& Strings(int index) const;
  void SetString(int index, std::string text);

  // Returns the index the text was stored at (the existing one when a sorted list with
  // dupIgnore already holds it).
  int Add(std::string text);
  void Insert(int index, std::string text);
  void Delete(int index);
  void Clear() { items_.clear(); }
  int IndexOf(std::string_view text) const;

  bool Sorted() const { return sorted_; }
  void SetSorted(bool sorted);
  TDuplicates Duplicates() const { return duplicates_; }
  void SetDuplicates(TDuplicates duplicates) { duplicates_ = duplicates; }
  bool CaseSensitive() const { return caseSensitive_; }
  void SetCaseSensitive(bool caseSensitive);

  // Binary search of a sorted list: true when found, with `index` at the first equal
  // text; otherwise false, with `index` where the text would be inserted.
  bool Find(std::string_view text, int& index) const;
  void Sort();
  // Sorts an unsorted list with `compare` (negative, zero or positive as the first text
  // sorts before, with or after the second); equal texts keep their order.
  void CustomSort(const CompareFunction& compare);

  // Every item followed by CR LF. Setting splits at CR LF, CR or LF; a final line break
  // ends the last line without starting an empty one.
  std::string Text() const;
  void SetText(std::string_view text);

  // "name=value" lines. Names compare like the list's texts.
  std::string Names(int index) const;
  std::string ValueFromIndex(int index) const;
  int IndexOfName(std::string_view name) const;
  std::string Values(std::string_view name) const;
  // Replaces the value of the first line with that name, or adds a line; an empty value
  // deletes the line.
  void SetValue(std::string_view name, std::string_view value);

  // Load replaces the list by the text from the stream's position to its end; Save
  // writes Text().
  void LoadFromStream(TStream& stream);
  void SaveToStream(TStream& stream) const;
  void LoadFromFile(const std::string& fileName);
  void SaveToFile(const std::string& fileName) const;

 private:
  int CompareStrings(std::string_view a, std::string_view b) const;
  void CheckIndex(int index, int limit) const;
  void CheckUnsorted() const;

  std::vector<std::string> items_;
  bool sorted_ = false;
  bool caseSensitive_ = false;
  TDuplicates duplicates_ = TDuplicates::dupIgnore;
};
