/*
 * Runs one getaddrinfo_a lookup per object while the caller goes on. The constructor fills a
 * Request on the heap and starts it, done() polls until status_ leaves EAI_INPROGRESS, and
 * addresses() then lends out a list that lives no longer than the NameLookup.
 */
#include "platform/network/name_lookup.h"

#include <csignal>
#include <vector>

namespace peltra {

// getaddrinfo_a keeps pointers to all of this until the lookup ends.
struct NameLookup::Request {
    std::string host;
    std::string service;
    addrinfo hints{};
    gaicb block{};
    gaicb* list[1] = {&block};

    ~Request() {
        if (block.ar_result) freeaddrinfo(block.ar_result);
    }
};

namespace {

// Lookups that could not be cancelled, kept until glibc lets go of them.
std::vector<std::unique_ptr<NameLookup::Request>>& parked() {
    static std::vector<std::unique_ptr<NameLookup::Request>> requests;
    return requests;
}

void release_ended_parked() {
    auto& requests = parked();
    std::erase_if(requests, [](auto& r) { return gai_error(&r->block) != EAI_INPROGRESS; });
}

}  // namespace

NameLookup::NameLookup(const std::string& host, const std::string& service)
    : request_(std::make_unique<Request>()) {
    release_ended_parked();
    Request& r = *request_;
    r.host = host;
    r.service = service;
    r.hints.ai_family = AF_UNSPEC;
    r.hints.ai_socktype = SOCK_STREAM;
    r.hints.ai_flags = AI_NUMERICSERV | AI_ADDRCONFIG;
    // These point into the Request's own strings, so neither may change from here on.
    r.block.ar_name = r.host.c_str();
    r.block.ar_service = r.service.c_str();
    r.block.ar_request = &r.hints;
    sigevent none{};
    none.sigev_notify = SIGEV_NONE;
    status_ = getaddrinfo_a(GAI_NOWAIT, r.list, 1, &none);
    // 0 means only that the lookup was queued; any other value is an error and stays as the final
    // status.
    if (status_ == 0) status_ = EAI_INPROGRESS;
}

NameLookup::~NameLookup() {
    if (status_ != EAI_INPROGRESS) return;
    // Moving the pointer leaves the Request at its address, so what glibc still holds stays valid.
    if (gai_cancel(&request_->block) == EAI_NOTCANCELED) parked().push_back(std::move(request_));
}

bool NameLookup::done() {
    if (status_ == EAI_INPROGRESS) status_ = gai_error(&request_->block);
    return status_ != EAI_INPROGRESS;
}

const addrinfo* NameLookup::addresses() const {
    return status_ == 0 ? request_->block.ar_result : nullptr;
}

}  // namespace peltra
