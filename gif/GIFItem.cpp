/*
 * Saves or loads a block through a file stream, using the block's own stream methods.
 */
#include "gif/GIFItem.h"

#include "io/FileStream.h"

void TGIFItem::SaveToFile(const std::string& fileName) {
  TFileStream stream(fileName, fmCreate);
  SaveToStream(stream);
}

void TGIFItem::LoadFromFile(const std::string& fileName) {
  TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(stream);
}
