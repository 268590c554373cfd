// A private folder that stands for the machine in the site-blocker tests: the hosts file, the
// lock and service folder, the users' runtime folders, the helper folder, the fake service
// registry and a DNS flush that counts its runs (and fails on request). The test build of the
// paths reads them from the environment, once per process: call sandbox() before anything else.
#pragma once

#include <string>
#include <string_view>

namespace tirven::test {

class BlockerSandbox {
public:
    BlockerSandbox();
    ~BlockerSandbox();
    BlockerSandbox(const BlockerSandbox &) = delete;
    BlockerSandbox &operator=(const BlockerSandbox &) = delete;

    [[nodiscard]] const std::string &root() const { return _root; }
    [[nodiscard]] std::string hostsPath() const { return _root + "/hosts"; }
    [[nodiscard]] std::string registryPath() const { return _root + "/services.json"; }
    [[nodiscard]] std::string helperFolder() const { return _root + "/helper"; }

    /** Writes the hosts file (mode 0644). */
    void writeHosts(std::string_view bytes) const;
    [[nodiscard]] std::string hosts() const;
    /** The DNS flush runs since the start, and whether it fails. */
    [[nodiscard]] int flushes() const;
    void setFlushFails(bool fails) const;
    /** A flush that runs until it is stopped. */
    void setFlushHangs(bool hangs) const;
    /** Whether the flush program is there at all (a machine without a resolver cache). */
    void setFlushInstalled(bool installed) const;

private:
    std::string _root;
};

/** The one sandbox of this test process. */
const BlockerSandbox &sandbox();

/** The whole content of a file, or "" when it cannot be read. */
[[nodiscard]] std::string readWholeFile(const std::string &path);
void writeWholeFile(const std::string &path, std::string_view bytes);

} // namespace tirven::test
