/*
 * Holds the steps-to-reproduce text the user typed last.
 */
#include "dialogs/UserTextBlocks.h"

std::string UserStepsText;
