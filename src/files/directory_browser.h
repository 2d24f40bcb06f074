// The directory browser: a window on rows 7 to 14 listing the files that match a directory
// and an extension, 40 names to a page in five columns. The listing stays on the screen
// when the browser returns, for the file prompt below it. Between pages it waits for a
// key: F10 or Esc ends the listing there, any other key shows the next page; a listing
// that waited leaves no key waiting behind it.
#pragma once

namespace peltra {

// With list_default set, lists "*." and default_extension in the default directory at
// once. Otherwise first asks for a directory and an extension (for this listing only:
// neither the working directory nor default_extension changes).
void directory_browser(bool list_default);

}  // namespace peltra
