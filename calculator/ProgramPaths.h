#pragma once
#include <string>

// The base folder: the parent of the folder that holds the program, ending in "\".
std::string BaseFolderPath();
// The read-me document shown in the report pane at start-up: base + "Bin\ReadMe.RTF".
std::string ReadMeFilePath();
