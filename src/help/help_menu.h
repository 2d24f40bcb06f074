// The help viewer's menu of subjects and topics, opened by F1 in terminal mode.
#pragma once

namespace peltra {

void help_menu();

}  // namespace peltra
