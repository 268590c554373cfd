// Every file of the checked-in corpus, through its target's checks: a finding, once fixed,
// never comes back unnoticed.

#include "fuzz/fuzz_check.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <ostream>

using namespace tirven::fuzz;

namespace tirven::fuzz {

// The target's name in test listings, not its bytes.
void PrintTo(const Target &target, std::ostream *out)
{
    *out << target.name;
}

} // namespace tirven::fuzz

namespace {

class CorpusReplay : public ::testing::TestWithParam<Target> { };

TEST_P(CorpusReplay, everyFileKeepsTheTargetsProperties)
{
    const Target &target = GetParam();
    const QDir folder(QStringLiteral(TIRVEN_FUZZ_CORPUS_DIR "/") + QString::fromUtf8(target.name));
    const QStringList files = folder.entryList(QDir::Files, QDir::Name);
    ASSERT_FALSE(files.isEmpty()) << "no corpus for " << target.name;
    for (const QString &name : files) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        const QByteArray input = file.readAll();
        try {
            runTarget(target, input);
        } catch (const Violation &violation) {
            ADD_FAILURE() << target.name << "/" << name.toStdString() << ": " << violation.what();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Fuzz, CorpusReplay, ::testing::ValuesIn(targets().begin(), targets().end()),
                         [](const ::testing::TestParamInfo<Target> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
