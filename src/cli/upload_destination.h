// Where a command's upload goes. FILE is looked at and its part made before the port is
// opened, so that every problem with the destination shows before the device hears a byte;
// the part takes FILE's place only when the upload is whole and good, so that no half file
// ever stands under FILE's name.
#pragma once

#include <string>

#include "platform/files/text_file.h"

namespace peltra {

struct UploadDestination {
    std::string file;          // FILE as given
    bool may_replace = false;  // --force
    bool existed = false;      // FILE was there: it stays as it was unless replaced
    bool settled = false;      // the part has been placed, kept or removed
    PartFile part;
};

// The checks, then the part opened as current_file, named as FILE in selected_file_name.
// False, with the refusal said, when FILE cannot become the upload's file.
bool open_upload_destination(UploadDestination& destination, int& status);

// After a whole good upload, with current_file closed: the part takes FILE's place and done
// is said. When it cannot (a FILE that appeared meanwhile, without --force), the failure
// names the part that holds what came.
int place_upload(UploadDestination& destination, const std::string& done);

// After an upload that is not whole and good, with current_file closed: the end of the
// failure's line, saying what became of FILE and which part holds what came. A part that
// holds nothing is removed.
std::string upload_not_placed(UploadDestination& destination);

// The part removed, whatever it holds: what came is no file at all.
void discard_upload(UploadDestination& destination);

// Whatever has not been settled by the end of the run: a part that holds nothing goes.
void settle_upload(UploadDestination& destination);

}  // namespace peltra
