/*
 * Picks one verse per calendar day by turning the day into a number and using it as an index into
 * a fixed list. A date-time first loses its time of day, then becomes a count of days from a fixed
 * starting date, and the remainder of that count divided by the list's length chooses the entry.
 * Nothing is stored between calls except the list and the starting day number, both built on first
 * use and constant afterwards, so the same date gives the same verse after a restart.
 */
#include "domain/planning/daily_verse.h"

#include <QDate>

using namespace Qt::StringLiterals;

namespace tirven {

// A verse is tied to a date only by its position here, so adding, removing or reordering entries
// changes which verse past and future days show. The array's size comes from kDailyVerseCount, not
// from the entries: one entry too many fails to compile, but one too few compiles and leaves an
// empty verse at the end. Change the constant together with the list.
const std::array<DailyVerse, kDailyVerseCount> &dailyVerses()
{
    // Built once, on the first call, and kept for the rest of the program, so the references
    // handed out by this function and by dailyVerse do not dangle when the call returns.
    static const std::array<DailyVerse, kDailyVerseCount> verses{{
        {u"Josué 1:9"_s,
         u"Não to mandei eu? Sê forte e corajoso; não temas, nem te espantes, porque o SENHOR, teu Deus, "
         u"é contigo por onde quer que andares."_s},
        {u"Salmos 23:1"_s, u"O SENHOR é meu pastor, nada me faltará."_s},
        {u"Salmos 46:1"_s, u"Deus é o nosso refúgio e fortaleza, socorro bem presente nas angústias."_s},
        {u"Salmos 90:12"_s, u"Ensina-nos a contar os nossos dias, para que alcancemos coração sábio."_s},
        {u"Salmos 121:1-2"_s,
         u"Elevo os olhos para os montes: de onde me virá o socorro? O meu socorro vem do SENHOR, que fez "
         u"os céus e a terra."_s},
        {u"Provérbios 2:6"_s,
         u"Porque o SENHOR dá a sabedoria; da sua boca procedem o conhecimento e o entendimento."_s},
        {u"Provérbios 3:5-6"_s,
         u"Confia no SENHOR de todo o teu coração e não te estribes no teu próprio entendimento. "
         u"Reconhece-o em todos os teus caminhos, e ele endireitará as tuas veredas."_s},
        {u"Provérbios 16:3"_s, u"Confia ao SENHOR as tuas obras, e os teus desígnios serão estabelecidos."_s},
        {u"Isaías 40:31"_s,
         u"Mas os que esperam no SENHOR renovam as suas forças, sobem com asas como águias, correm e não "
         u"se cansam, caminham e não se fatigam."_s},
        {u"Isaías 41:10"_s,
         u"Não temas, porque eu sou contigo; não te assombres, porque eu sou o teu Deus; eu te fortaleço, "
         u"e te ajudo, e te sustento com a minha destra fiel."_s},
        {u"Jeremias 29:11"_s,
         u"Porque eu bem sei os planos que tenho a vosso respeito, diz o SENHOR; planos de paz e não de "
         u"mal, para vos dar o fim que desejais."_s},
        {u"Lamentações 3:22-23"_s,
         u"As misericórdias do SENHOR são a causa de não sermos consumidos; as suas misericórdias não têm "
         u"fim, renovam-se cada manhã. Grande é a tua fidelidade."_s},
        {u"Mateus 6:33"_s,
         u"Buscai, pois, em primeiro lugar, o seu reino e a sua justiça, e todas estas coisas vos serão "
         u"acrescentadas."_s},
        {u"Mateus 11:28"_s,
         u"Vinde a mim, todos os que estais cansados e sobrecarregados, e eu vos aliviarei."_s},
        {u"João 14:27"_s,
         u"Deixo-vos a paz, a minha paz vos dou; não vo-la dou como a dá o mundo. Não se turbe o vosso "
         u"coração, nem se atemorize."_s},
        {u"João 16:33"_s,
         u"Estas coisas vos tenho dito para que tenhais paz em mim. No mundo, passais por aflições; mas "
         u"tende bom ânimo, eu venci o mundo."_s},
        {u"Romanos 8:28"_s,
         u"Sabemos que todas as coisas cooperam para o bem daqueles que amam a Deus, daqueles que são "
         u"chamados segundo o seu propósito."_s},
        {u"Romanos 12:12"_s,
         u"Regozijai-vos na esperança, sede pacientes na tribulação, na oração, perseverantes."_s},
        {u"1 Coríntios 15:58"_s,
         u"Portanto, meus amados irmãos, sede firmes, inabaláveis e sempre abundantes na obra do Senhor, "
         u"sabendo que, no Senhor, o vosso trabalho não é vão."_s},
        {u"Gálatas 6:9"_s,
         u"E não nos cansemos de fazer o bem, porque a seu tempo ceifaremos, se não desfalecermos."_s},
        {u"Filipenses 4:6-7"_s,
         u"Não andeis ansiosos de coisa alguma; em tudo, porém, sejam conhecidas, diante de Deus, as "
         u"vossas petições, pela oração e pela súplica, com ações de graças. E a paz de Deus, que excede "
         u"todo o entendimento, guardará o vosso coração e a vossa mente em Cristo Jesus."_s},
        {u"Filipenses 4:13"_s, u"Tudo posso naquele que me fortalece."_s},
        {u"Colossenses 3:23"_s,
         u"Tudo quanto fizerdes, fazei-o de todo o coração, como para o Senhor e não para homens."_s},
        {u"2 Timóteo 1:7"_s,
         u"Porque Deus não nos tem dado espírito de covardia, mas de poder, de amor e de moderação."_s},
        {u"Tiago 1:5"_s,
         u"Se, porém, algum de vós necessita de sabedoria, peça-a a Deus, que a todos dá liberalmente e "
         u"nada lhes impropera; e ser-lhe-á concedida."_s},
        {u"Salmos 27:1"_s,
         u"O SENHOR é a minha luz e a minha salvação; de quem terei medo? O SENHOR é a fortaleza da minha "
         u"vida; a quem temerei?"_s},
        {u"Isaías 26:3"_s,
         u"Tu, SENHOR, conservarás em perfeita paz aquele cujo propósito é firme, porque ele confia em ti."_s},
    }};
    return verses;
}

// Julian day numbers rise by one per calendar day, so a plain subtraction counts days across
// months and leap years, and daylight-saving changes cannot disturb it. 2 January 1970 gives 1 and
// 31 December 1969 gives -1.
qint64 calendarOrdinal(QDate date)
{
    static const qint64 epoch = QDate(1970, 1, 1).toJulianDay();
    return date.toJulianDay() - epoch;
}

// Nothing is converted to local time here: a caller that wants the local day must convert first,
// as planningNotices does with the present moment.
qint64 calendarOrdinal(const DateTime &day)
{
    return calendarOrdinal(day.date());
}

const DailyVerse &dailyVerse(const DateTime &day)
{
    // C++ keeps the sign of the dividend; a day before 1970 counts back from the end of the list.
    qint64 index = calendarOrdinal(day) % kDailyVerseCount;
    // Day 28 gives 28 % 27 = 1, the second verse. Day -1 gives -1 % 27 = -1, which becomes 26, the
    // last verse, so the cycle runs on without a break across 1970.
    if (index < 0)
        index += kDailyVerseCount;
    // The index now lies in 0 to 26. The cast and the unchecked array access both depend on that.
    return dailyVerses()[static_cast<size_t>(index)];
}

} // namespace tirven
