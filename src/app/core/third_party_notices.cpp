/*
 * Builds the licence notices of the techniques, texts and icon sets and hands them to the licence
 * registry. Each notice pairs a label with a full text, made from one of two templates with the
 * holder filled in, or from a fixed text for the Bible translation. `registerNotices` walks the
 * list once per process, and its order is the order in which the entries reach the registry.
 */
#include "core/third_party_notices.h"

#include "core/license_registry.h"

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

QString mitLicense(const QString &holder)
{
    return u"MIT License\n\nCopyright (c) "_s + holder + uR"(

Permission is hereby granted, free of charge, to any person obtaining a copy
of this software and associated documentation files (the "Software"), to deal
in the Software without restriction, including without limitation the rights
to use, copy, modify, merge, publish, distribute, sublicense, and/or sell
copies of the Software, and to permit persons to whom the Software is
furnished to do so, subject to the following conditions:

The above copyright notice and this permission notice shall be included in all
copies or substantial portions of the Software.

THE SOFTWARE IS PROVIDED "AS IS", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR
IMPLIED, INCLUDING BUT NOT LIMITED TO THE WARRANTIES OF MERCHANTABILITY,
FITNESS FOR A PARTICULAR PURPOSE AND NONINFRINGEMENT. IN NO EVENT SHALL THE
AUTHORS OR COPYRIGHT HOLDERS BE LIABLE FOR ANY CLAIM, DAMAGES OR OTHER
LIABILITY, WHETHER IN AN ACTION OF CONTRACT, TORT OR OTHERWISE, ARISING FROM,
OUT OF OR IN CONNECTION WITH THE SOFTWARE OR THE USE OR OTHER DEALINGS IN THE
SOFTWARE.
)"_s;
}

// A shorter notice than `mitLicense`, with its own wording; the two are not interchangeable.
QString permissionNotice(const QString &holder)
{
    return u"Copyright (c) "_s + holder + uR"(

Permission is hereby granted, free of charge, to any person obtaining a copy of
this software and associated documentation files, to deal in them without
restriction, including without limitation the rights to use, copy, modify,
merge, publish, distribute, sublicense, and/or sell copies, provided that the
above copyright notice and this permission notice are included in all copies or
substantial portions. THE SOFTWARE IS PROVIDED "AS IS", WITHOUT WARRANTY OF ANY
KIND.
)"_s;
}

// Besides naming the licence, the text lists the changes made to the translation, so it has to be
// kept in step with how the verses are prepared.
QString bibleLicense()
{
    return uR"(Creative Commons Atribuição 4.0 Brasil (CC BY 4.0 BR)

Os versículos de encorajamento vêm de uma tradução da Bíblia em português
publicada sob a licença Creative Commons Atribuição 4.0 Brasil
(https://creativecommons.org/licenses/by/4.0/deed.pt_BR).

Alterações feitas pelo Tirven: foi feita uma seleção de versículos; palavras que
a tradução separava com espaços em torno de palavras acrescentadas foram unidas;
versículos seguidos de uma passagem foram unidos por um espaço.

Os autores da tradução não endossam o Tirven.
)"_s;
}

// The works named here are credited in the order the licence page shows them; the holders
// are those of the works the effects, verses and icons are drawn from.
struct Notice {
    // Becomes the single entry of the licence's `packages`.
    QString label;
    QString text;
};

// The three icon entries carry the same text under different labels, because each label tells
// which icons it covers.
QList<Notice> notices()
{
    return {
        {u"Simulação de fluidos estável (fumaça da sessão)"_s,
         mitLicense(u"os autores do método de simulação de fluidos"_s)},
        {u"Refração de vidro líquido (vidro dos painéis da sessão)"_s,
         permissionNotice(u"os autores da técnica de refração"_s)},
        {u"Funções de ruído (fogo do personagem Tir)"_s, mitLicense(u"os autores das funções de ruído"_s)},
        {u"Tradução da Bíblia em português (versículos diários)"_s, bibleLicense()},
        {u"Ícones de contorno (Sessões, Anotações, Rede, redefinir e escudo)"_s,
         mitLicense(u"os autores do conjunto de ícones"_s)},
        {u"Ícones de contorno (Gráficos)"_s, mitLicense(u"os autores do conjunto de ícones"_s)},
        {u"Ícones de contorno (Configurações)"_s, mitLicense(u"os autores do conjunto de ícones"_s)},
    };
}

} // namespace

void ThirdPartyNotices::registerNotices()
{
    static bool registered = false;
    // The exchange sets the flag and returns its old value, so a second call leaves before adding
    // duplicates. Neither the flag nor the registry's list is locked: call this from one thread.
    if (std::exchange(registered, true))
        return;
    // The list is a temporary that ends with the loop, so the closure takes its own copy of the
    // text; a reference would dangle by the time the licence is read.
    for (const Notice &notice : notices())
        LicenseRegistry::addLicense({{notice.label}, [text = notice.text] { return text; }});
}

} // namespace tirven
