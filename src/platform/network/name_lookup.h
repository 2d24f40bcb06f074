// A host name looked up without blocking (getaddrinfo_a): a lookup can take seconds on a
// machine whose name server does not answer, and the program's waits must go on meanwhile.
// The caller asks done() at its waits; nothing signals.
#pragma once

#include <netdb.h>

#include <memory>
#include <string>

namespace peltra {

class NameLookup {
  public:
    // Starts looking up host for a TCP connection to service (a port number).
    NameLookup(const std::string& host, const std::string& service);
    // A lookup still running is cancelled; when glibc cannot cancel it, its memory is kept
    // until it ends (see park).
    ~NameLookup();
    NameLookup(const NameLookup&) = delete;
    NameLookup& operator=(const NameLookup&) = delete;

    // True once the lookup has ended; status() then holds its getaddrinfo result.
    bool done();
    int status() const { return status_; }
    // The addresses found (after done() with status 0), or null.
    const addrinfo* addresses() const;

    // What glibc holds on to while the lookup runs.
    struct Request;

  private:
    std::unique_ptr<Request> request_;
    int status_ = EAI_INPROGRESS;
};

}  // namespace peltra
