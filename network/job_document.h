// One job's bytes as a file that libcups sends with its length: a file in
// memory, written whole and rewound, never on a disk.
#pragma once

#include <string_view>

namespace qv {

class JobDocument {
public:
    // Throws FatalError "Device I/O error" when the host has no memory file
    // for it.
    explicit JobDocument(std::string_view bytes);
    ~JobDocument();

    JobDocument(const JobDocument&) = delete;
    JobDocument& operator=(const JobDocument&) = delete;

    int fd() const { return fd_; }

private:
    int fd_ = -1;
};

}  // namespace qv
