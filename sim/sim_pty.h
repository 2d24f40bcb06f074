// The pseudo-terminal on which corvane-sim serves the device, and the symlink to it.
#pragma once

#include <string>

namespace corvane {

struct Pty {
    int master = -1;
    std::string slave_path;
};

// Opens a pty pair with the slave side raw and without echo (TCSANOW: a flushing switch
// would throw away bytes already waiting). The slave is left closed for the peer to open.
bool open_pty(Pty& pty, std::string& error);
// Throws away what the device sent that the last peer never read, so that the next peer
// does not take it for an answer.
void discard_unread_output(const Pty& pty);
void close_pty(Pty& pty);

// Makes link a symlink to target, replacing an older symlink there (never another file).
bool make_link(const std::string& link, const std::string& target, std::string& error);
// Removes link if it still points to target.
void remove_link(const std::string& link, const std::string& target);

}  // namespace corvane
