/*
 * Queues the device's bytes with their arrival times and hands them out once due. send takes each
 * time from the line clock, so times never decrease along the queue and take can stop at the first
 * byte not yet due.
 */
#include "corvane/output_line.h"

#include <algorithm>

namespace corvane {

OutputLine::OutputLine(uint32_t line_baud, bool cancel_untaken)
    : clock_(line_baud), cancel_untaken_(cancel_untaken) {}

void OutputLine::send(std::string_view bytes, uint64_t ready_us, bool cancellable) {
    for (char c : bytes) {
        queue_.push_back({clock_.occupy(ready_us), static_cast<uint8_t>(c), cancellable});
    }
}

bool OutputLine::unsent(const Pending& p, uint64_t now_us) const {
    return cancel_untaken_ || p.time_us > now_us;
}

bool OutputLine::cancel(uint64_t now_us) {
    auto stopped = [&](const Pending& p) { return p.cancellable && unsent(p, now_us); };
    auto first = std::remove_if(queue_.begin(), queue_.end(), stopped);
    if (first == queue_.end()) return false;
    queue_.erase(first, queue_.end());
    // The clock had reserved line time for the dropped bytes. It is set back to the last byte
    // still queued, or to now if that is later, so the next answer neither waits for dropped bytes
    // nor overtakes remaining ones.
    uint64_t last_us = queue_.empty() ? now_us : std::max(now_us, queue_.back().time_us);
    clock_.free_from(last_us);
    return true;
}

void OutputLine::clear(uint64_t now_us) {
    queue_.clear();
    clock_.free_from(now_us);
}

std::optional<uint64_t> OutputLine::next_time() const {
    if (queue_.empty()) return std::nullopt;
    return queue_.front().time_us;
}

size_t OutputLine::take(uint64_t now_us, std::vector<uint8_t>& out, size_t max_bytes) {
    size_t taken = 0;
    while (taken < max_bytes && !queue_.empty() && queue_.front().time_us <= now_us) {
        out.push_back(queue_.front().byte);
        queue_.pop_front();
        ++taken;
    }
    return taken;
}

}  // namespace corvane
