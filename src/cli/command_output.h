// A command's outcome: one line on stdout when it worked, one line on stderr starting
// "peltra: " when it did not. Each returns the exit status it is given.
#pragma once

#include <string>

namespace peltra {

int say_done(int status, const std::string& text);
int say_failure(int status, const std::string& text);

}  // namespace peltra
