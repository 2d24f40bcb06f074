// The moment the program finds nothing waiting. The loops of the program keep their shape
// (check the keyboard, poll the port, read the clock), but a poll of the port that finds
// nothing lets the host block briefly until a key or a byte may be there, so an idle loop
// costs almost no CPU and input is still taken the moment it arrives. A key check alone
// never blocks: it also comes between the bytes of a transfer, where nothing is awaited.
#pragma once

namespace peltra {

// How long one idle moment may block at most, in milliseconds.
constexpr int idle_wait_ms = 250;

// Waits for input unless a key or a received byte is already queued in the platform.
void idle_wait();

bool keys_queued();
bool received_bytes_queued();

// A key just taken ends the idle moment: the program is busy acting on it, so the first
// idle wait after it returns at once instead of blocking (a loop that polls the port once
// more before it acts on a key would otherwise act up to an idle moment late). True once
// after each key taken.
bool key_taken_since_last_look();

}  // namespace peltra
