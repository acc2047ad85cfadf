#pragma once
#include <memory>
#include <string>
#include <vector>

class TXMLItem;

// Owns its elements.
class TXMLItems {
 public:
  TXMLItem* Add(const std::string& name, TXMLItem* parent = nullptr);
  int Count() const { return static_cast<int>(items_.size()); }
  TXMLItem* Items(int index) const { return items_.at(static_cast<size_t>(index)).get(); }

 private:
  std::vector<std::unique_ptr<TXMLItem>> items_;
};

// One element of a small XML document: attributes, a value, children.
class TXMLItem {
 public:
  explicit TXMLItem(const std::string& name, TXMLItem* parent = nullptr) : name_(name), parent_(parent) {}

  void SetValue(const std::string& value) { value_ = value; }
  void AddAttribute(const std::string& name, const std::string& value);
  TXMLItem* AddChild(const std::string& name) { return children_.Add(name, this); }
  TXMLItem* Parent() const { return parent_; }
  const TXMLItems& Children() const { return children_; }

  // The element with its children, each line ended by CR LF, children indented by two
  // blanks more than their parent.
  std::string GetText() const { return TextAt(""); }

 private:
  std::string TextAt(const std::string& indentation) const;

  std::string name_;
  std::string value_;
  std::string attributes_;
  TXMLItems children_;
  TXMLItem* parent_;
};

// The text as XML character data in ANSI code-page bytes: markup characters, controls and
// bytes above 126 as numeric character references ("&#034;" for a double quote, at least
// three digits), bytes above 127 by the Unicode character the ANSI code page gives them;
// controls that XML cannot hold (all but tab, CR and LF) are left out.
std::string EscapeXmlText(const std::string& text);
