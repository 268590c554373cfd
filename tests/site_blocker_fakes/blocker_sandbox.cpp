/*
 * Creates a temporary folder, points the blocker's paths at it through environment variables and
 * deletes it on destruction. Tests steer the fake flush through flag files that its script looks
 * for on each run, and read its runs back from a file the script appends to.
 */
#include "blocker_sandbox.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace tirven::test {

std::string readWholeFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void writeWholeFile(const std::string &path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

BlockerSandbox::BlockerSandbox()
{
    char pattern[] = "/tmp/tirven-blocker-XXXXXX";
    // mkdtemp() writes the final name over the X characters, so the pattern has to be a writable
    // array.
    if (!::mkdtemp(pattern))
        throw std::runtime_error("no temporary folder");
    _root = pattern;
    ::mkdir((_root + "/run").c_str(), 0755);
    ::mkdir((_root + "/users").c_str(), 0755);
    ::mkdir((_root + "/users/" + std::to_string(::getuid())).c_str(), 0700);
    const std::string flush = _root + "/flush";
    // The script counts a run only after passing both flag checks, so a hanging or failing flush
    // adds nothing. The exec makes sleep take over the shell's process, so stopping that one pid
    // leaves no sleep behind.
    writeWholeFile(flush,
                   "#!/bin/sh\nif [ -e '" + _root + "/flush-hangs' ]; then exec sleep 30; fi\nif [ -e '"
                       + _root + "/flush-fails' ]; then exit 1; fi\necho x >> '" + _root + "/flush-count'\n");
    ::chmod(flush.c_str(), 0755);
    writeHosts("127.0.0.1 localhost\n");
    ::setenv("TIRVEN_SITE_BLOCKER_HOSTS", hostsPath().c_str(), 1);
    ::setenv("TIRVEN_SITE_BLOCKER_FLUSH", flush.c_str(), 1);
    ::setenv("TIRVEN_SITE_BLOCKER_STATE", (_root + "/run").c_str(), 1);
    ::setenv("TIRVEN_SITE_BLOCKER_RUNTIME", (_root + "/users").c_str(), 1);
    ::setenv("TIRVEN_SITE_BLOCKER_FOLDER", helperFolder().c_str(), 1);
    ::setenv("TIRVEN_SITE_BLOCKER_REGISTRY", registryPath().c_str(), 1);
}

BlockerSandbox::~BlockerSandbox()
{
    // The error_code overload reports a failed removal without throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(_root, ignored);
}

void BlockerSandbox::writeHosts(std::string_view bytes) const
{
    writeWholeFile(hostsPath(), bytes);
    ::chmod(hostsPath().c_str(), 0644);
}

std::string BlockerSandbox::hosts() const
{
    return readWholeFile(hostsPath());
}

int BlockerSandbox::flushes() const
{
    const std::string count = readWholeFile(_root + "/flush-count");
    // Each counted run appends "x" and a newline, so 6 bytes mean 3 runs. Before the first run the
    // file is missing, reads as "" and gives 0.
    return int(count.size() / 2);
}

void BlockerSandbox::setFlushFails(bool fails) const
{
    const std::string flag = _root + "/flush-fails";
    if (fails)
        writeWholeFile(flag, "1");
    else
        ::unlink(flag.c_str());
}

void BlockerSandbox::setFlushHangs(bool hangs) const
{
    const std::string flag = _root + "/flush-hangs";
    if (hangs)
        writeWholeFile(flag, "1");
    else
        ::unlink(flag.c_str());
}

void BlockerSandbox::setFlushInstalled(bool installed) const
{
    // Renaming keeps the script's content and mode. Asking for the state already in place makes
    // the rename fail on its missing source, which changes nothing.
    const std::string flush = _root + "/flush";
    const std::string away = _root + "/flush-removed";
    if (installed)
        ::rename(away.c_str(), flush.c_str());
    else
        ::rename(flush.c_str(), away.c_str());
}

const BlockerSandbox &sandbox()
{
    // Built on the first call, which is also when the environment variables are set, and destroyed
    // at process exit.
    static const BlockerSandbox instance;
    return instance;
}

} // namespace tirven::test
