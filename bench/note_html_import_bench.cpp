// Pasting 1 MiB of clipboard HTML as a word processor writes it: a long stylesheet in the head
// and a selection of 800 styled paragraphs near the text limit, read from the header to the
// finished note document (the worker around it adds only the thread hand-over).
#include "data/notes/note_html_import.h"

#include <benchmark/benchmark.h>

#include <QByteArray>

using namespace tirven;

namespace {

QByteArray paddedOffset(qsizetype offset)
{
    return QByteArray::number(offset).rightJustified(10, '0');
}

QByteArray megabyteOfClipboardHtml()
{
    QByteArray fragment;
    for (int i = 0; i < 800; ++i) {
        fragment += "<p style=\"margin:0cm;font-family:Calibri,sans-serif;color:#333333;font-size:11pt\">"
                    "<span style=\"font-weight:700;color:rgb(31, 56, 100)\">Questão ";
        fragment += QByteArray::number(i);
        fragment += ".</span> Revisão de cálculo diferencial e integral: limites, derivadas, séries e "
                    "convergência; a função é contínua no intervalo fechado e derivável no aberto, "
                    "logo existe um ponto em que a derivada se anula.</p>\r\n";
    }
    QByteArray before = "<html><head><meta charset=\"utf-8\"><style>";
    const QByteArray after = "</body></html>";
    const qsizetype target = 1'048'576 - 105 - fragment.size() - after.size() - 40;
    const QByteArray rule = "p.MsoNormal{margin:0cm;font-size:11pt;font-family:\"Calibri\",sans-serif}\r\n";
    while (before.size() + rule.size() < target)
        before += rule;
    before += "</style></head><body>";
    const qsizetype startFragment = 105 + before.size();
    const qsizetype endFragment = startFragment + fragment.size();
    const qsizetype endHtml = endFragment + after.size();
    const QByteArray header = "Version:1.0\r\nStartHTML:" + paddedOffset(105)
        + "\r\nEndHTML:" + paddedOffset(endHtml) + "\r\nStartFragment:" + paddedOffset(startFragment)
        + "\r\nEndFragment:" + paddedOffset(endFragment) + "\r\n";
    return header + before + fragment + after;
}

void importMegabyteOfHtml(benchmark::State &state)
{
    const QByteArray data = megabyteOfClipboardHtml();
    for (auto _ : state) {
        ImportedNoteHtml imported = decodeNoteClipboardHtml(data);
        benchmark::DoNotOptimize(imported);
    }
    state.SetBytesProcessed(state.iterations() * data.size());
    state.counters["bytes"] = double(data.size());
}
BENCHMARK(importMegabyteOfHtml)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
