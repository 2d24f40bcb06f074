// The moment the program finds nothing waiting. The loops of the program keep their shape
// (check the keyboard, poll the port, read the clock), but a poll of the port that finds
// nothing lets the host block briefly until a key or a byte may be there, so an idle loop
// costs almost no CPU and input is still taken the moment it arrives. A key check alone
// never blocks: it also comes between the bytes of a transfer, where nothing is awaited.
//
// A waiting key ends one idle moment at once, since the loop may be about to look at it.
// A key still waiting at the next idle moment is one the program is not taking yet (a
// transfer looks for F10 only at its own points, a block's end for one): the idle moments
// then block on the line and the clock as if no key were there, until the key is taken.
// Otherwise every wait of a transfer would spin while the user's key sat in the queue.
#pragma once

namespace peltra {

// How long one idle moment may block at most, in milliseconds.
constexpr int idle_wait_ms = 250;

// Waits for input unless a key or a received byte is already queued in the platform.
void idle_wait();

bool received_bytes_queued();

// False when the keyboard asks the idle moment to end at once: a key was just taken (the
// program is busy acting on it, and a loop that polls the port once more before it acts
// would otherwise act up to an idle moment late), or a key has come that no idle moment
// has passed over yet. True when no key waits, or when the waiting key has already been
// passed over once.
bool keyboard_lets_idle_block();

}  // namespace peltra
