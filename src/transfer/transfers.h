// The four transfers between files and the device, run from the OPTIONS menu. Each ends
// in the menu (no answer, no file, time-out) or in terminal mode (completed or aborted).
#pragma once

namespace peltra {

void download_text_file();
void download_eeprom_file();
void upload_buttons();
void upload_eeprom();

}  // namespace peltra
