#pragma once
#include <string>
#include <vector>

// The file names of the component's own sources, sorted without regard to case.
const std::vector<std::string>& ComponentUnitNames();
