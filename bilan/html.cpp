/*
 * Turns a Classe into one page of markup by appending to a single QString that the section
 * functions share by reference; it becomes UTF-8 bytes only at the end. bilanHtml writes the
 * header, then calls tableau, illisibles and cartes in page order, and the links of the first land
 * on the ids written by the last. For a pupil with recorded games, cartes builds a short-lived
 * Graphique, which groups the games into Colonne runs, fixes its scale once and then appends its
 * SVG layers. Names, dates, reasons and the folder pass through echapperHtml before they join the
 * markup. Waiting games are counted and listed, but never enter a chart or the best score.
 */
#include "bilan/html.h"

#include "bilan/classe.h"
#include "game/partie.h"

#include <QDate>

using namespace Qt::StringLiterals;

#include <algorithm>
#include <cmath>

namespace {

// The chart, in SVG user units; the page scales it to the width of its card.
constexpr int kLargeur = 300;
constexpr int kHauteur = 140;
// The four margins hold text, not just space: scale figures on the left, level names above the
// frame, dates below it. Shrinking one can push its text out of the view box.
constexpr int kGauche = 26;
constexpr int kDroite = 8;
constexpr int kHaut = 20;
constexpr int kBas = 26;
// 300 - 26 - 8 = 266 units across, and below 140 - 20 - 26 = 94 units down: the frame that x() and
// y() map into.
constexpr double kLargeurTrace = kLargeur - kGauche - kDroite;
constexpr double kHauteurTrace = kHauteur - kHaut - kBas;
// Up to this many games, one dot each: a term of games still reads dot by dot on a phone.
constexpr qsizetype kPointsMax = 60;
// Past kPointsMax, runs of games that follow each other share a dot (their mean) and a bar
// (their lowest to highest score), at most this many: a year of games, or five, reads at a
// glance. Runs of equal size rather than weeks: every dot then weighs the same, and records
// whose dates cannot be read, or were edited, still draw.
constexpr qsizetype kPaquetsMax = 50;
// In characters, the ellipsis of a shortened date included.
constexpr qsizetype kDateAffichee = 16;
// Must match the n1 to n8 and p1 to p8 rules of kStyle; n0 and p0 are the grey used for other
// levels. Raising it without adding rules leaves bands and dots with no colour of their own.
constexpr int kNiveauxColores = 8;

// The table's box shades each side where more of the table lies out of view: white covers that
// move with the table hide a shade once its side is reached, with no script.
constexpr char kStyle[] = R"(
:root{color-scheme:light}
body{margin:0;background:#f5f6f8;color:#1f2937;font:15px/1.45 "Liberation Sans",Arial,Helvetica,sans-serif}
header{background:#1e3a5f;color:#fff;padding:18px 28px}
h1{margin:0;font-size:26px;font-weight:700}
header p{margin:4px 0 0;color:#dbe4ef}
header code{font-size:14px;overflow-wrap:anywhere}
main{padding:6px 28px 28px;max-width:1200px}
h2{font-size:19px;margin:24px 0 10px;color:#1e3a5f}
.defile{width:fit-content;max-width:100%;overflow-x:auto;background:linear-gradient(to right,#fff 45%,rgba(255,255,255,0)) left/32px 100% no-repeat local,linear-gradient(to left,#fff 45%,rgba(255,255,255,0)) right/32px 100% no-repeat local,linear-gradient(to right,rgba(15,23,42,.3),rgba(15,23,42,0)) left/14px 100% no-repeat scroll,linear-gradient(to left,rgba(15,23,42,.3),rgba(15,23,42,0)) right/14px 100% no-repeat scroll,#fff}
table{border-collapse:collapse;border:1px solid #e2e5ea}
th,td{padding:6px 14px;border-bottom:1px solid #e9ebef;text-align:left}
thead th{background:rgba(30,58,95,.08);font-size:14px;vertical-align:bottom}
thead th.n{text-align:right}
tbody th{font-weight:600}
tbody tr:nth-child(even){background:rgba(30,58,95,.02)}
.note{font-weight:400;font-size:13px;color:#6b7280}
.attente{color:#92400e}
ul.attente{margin:0 0 8px;padding-left:20px;font-size:13px}
td.n{text-align:right;font-variant-numeric:tabular-nums}
td.rien{color:#9ca3af;text-align:right}
a{color:#1d4ed8;text-decoration:none}
a:hover{text-decoration:underline}
.illisibles{background:#fff7ed;border:1px solid #fed7aa;border-radius:6px;padding:8px 14px 8px 32px;margin:0}
.illisibles li{margin:3px 0;overflow-wrap:anywhere}
.aide{margin:0 0 12px;color:#4b5563;font-size:14px}
.cartes{display:grid;grid-template-columns:repeat(auto-fill,minmax(min(330px,100%),1fr));gap:14px}
.carte{min-width:0;background:#fff;border:1px solid #e2e5ea;border-radius:8px;padding:10px 12px 6px;break-inside:avoid}
.carte h3{margin:0;font-size:16px;overflow-wrap:anywhere}
.carte p{margin:1px 0 6px;font-size:13px;color:#4b5563}
.carte p.vide{margin:18px 0 22px;font-style:italic}
svg{display:block;width:100%;height:auto}
svg text{font-size:10.5px;fill:#4b5563}
.niv{font-weight:700;fill:#374151}
.cadre{fill:none;stroke:#d1d5db}
.seuil{stroke:#b91c1c;stroke-width:1;stroke-dasharray:4 3}
.seuil-texte{fill:#b91c1c}
.courbe{fill:none;stroke:#1f2937;stroke-width:1.6;stroke-linejoin:round}
.etendue{stroke:#9ca3af;stroke-width:1.2}
circle{stroke:#fff;stroke-width:1}
.n0{fill:#f3f4f6}.n1{fill:#dbeafe}.n2{fill:#dcfce7}.n3{fill:#fef3c7}.n4{fill:#ffedd5}
.n5{fill:#fce7f3}.n6{fill:#ede9fe}.n7{fill:#ccfbf1}.n8{fill:#fee2e2}
.p0{fill:#6b7280}.p1{fill:#2563eb}.p2{fill:#16a34a}.p3{fill:#b45309}.p4{fill:#ea580c}
.p5{fill:#db2777}.p6{fill:#7c3aed}.p7{fill:#0d9488}.p8{fill:#dc2626}
@media (max-width:600px){header{padding:14px 14px}h1{font-size:22px}main{padding:4px 10px 20px}th,td{padding:6px 9px}.cartes{gap:10px}}
@page{size:A4 portrait;margin:14mm 12mm}
@media print{body{background:#fff;font-size:12px}header{background:none;color:#000;padding:0 0 6px;border-bottom:2px solid #1e3a5f}header p{color:#333}main{padding:0;max-width:none}
h2{break-after:avoid}.defile{overflow:visible;background:none}tr{break-inside:avoid}a{color:inherit}
.cartes{grid-template-columns:1fr 1fr;gap:10px}.carte{break-inside:avoid;page-break-inside:avoid}}
)";

// The caller passes whole phrases, so that adjectives agree too: "partie enregistrée" against
// "parties enregistrées".
QString pluriel(qsizetype nombre, const QString& un, const QString& plusieurs)
{
    return QString::number(nombre) + u' ' + (nombre == 1 ? un : plusieurs);
}

// One decimal is finer than a pixel at any size the page shows the chart.
void ajouterCoordonnee(QString& sortie, double valeur)
{
    // Works in whole tenths, so the decimal mark is a point whatever the locale, as SVG requires,
    // and a zero decimal is dropped: 12.34 gives 123 and "12.3", 26.0 gives 260 and "26".
    long dixiemes = std::lround(valeur * 10);
    // The sign is written apart because the division below would lose it: -0.4 is -4 tenths, and
    // -4 / 10 is 0.
    if (dixiemes < 0) {
        sortie += u'-';
        dixiemes = -dixiemes;
    }
    sortie += QString::number(dixiemes / 10);
    if (dixiemes % 10 != 0) {
        sortie += u'.';
        sortie += QChar(static_cast<int>(u'0' + dixiemes % 10));
    }
}

// Picks the number that ends the CSS class, not the level to display: 3 gives 3, while 0, -2 or 9
// give 0, the grey rules. The texts keep the real level.
int classeNiveau(int niveau)
{
    return niveau >= 1 && niveau <= kNiveauxColores ? niveau : 0;
}

// Counts characters of the raw date, so it must run before echapperHtml: cutting escaped text
// could split an entity such as "&amp;".
QString dateCourte(const QString& date)
{
    // A date of 16 characters stays whole; one of 20 keeps its first 15 and gains the ellipsis, 16
    // again.
    if (date.size() <= kDateAffichee)
        return date;
    return date.first(kDateAffichee - 1) + u'…';
}

// Games per dot: one up to kPointsMax games, then as many as keep the dots to kPaquetsMax.
qsizetype taillePaquet(qsizetype parties)
{
    // Rounds up, so that the dots never exceed kPaquetsMax: 60 games give 1 and 60 dots, 61 give
    // 110 / 50 = 2 and 31 dots, 101 give 150 / 50 = 3 and 34 dots. No games gives 1, which keeps
    // the result fit to divide by.
    return parties <= kPointsMax ? 1 : (parties + kPaquetsMax - 1) / kPaquetsMax;
}

// One decimal, always shown, with the French comma: 7.5 gives "7,5" and 8 gives "8,0".
QString nombreFrancais(double valeur)
{
    return QString::number(valeur, 'f', 1).replace(u'.', u',');
}

// One dot of the chart: a game, or a run of games that follow each other.
struct Colonne {
    qsizetype debut = 0; // the run's games, [debut, fin)
    qsizetype fin = 0;
    // Height of the dot; the two scores below are the ends of its bar, and equal the mean when the
    // run is a single game.
    double moyenne = 0;
    int plusPetit = 0;
    int plusGrand = 0;
    int niveau = 0; // of the run's last game: where the pupil stood at its end
};

// Cuts the games into runs in list order, without sorting, so the list must already go from oldest
// to newest for the chart to read left to right. An empty list gives no column.
QList<Colonne> colonnes(const QList<Partie>& parties)
{
    const qsizetype taille = taillePaquet(parties.size());
    QList<Colonne> liste;
    liste.reserve((parties.size() + taille - 1) / taille);
    for (qsizetype debut = 0; debut < parties.size(); debut += taille) {
        Colonne colonne;
        colonne.debut = debut;
        // The last run may be shorter: with 61 games in twos, it is [60, 61). Hence the mean
        // divides by fin - debut and not by taille.
        colonne.fin = std::min(debut + taille, parties.size());
        // Starts from the run's first score rather than 0, which would be wrong as the minimum of
        // a run of positive scores.
        colonne.plusPetit = parties[debut].ligne.points;
        colonne.plusGrand = colonne.plusPetit;
        // A double, since summing very large scores could overflow an int.
        double somme = 0;
        for (qsizetype i = debut; i < colonne.fin; ++i) {
            const int points = parties[i].ligne.points;
            somme += points;
            colonne.plusPetit = std::min(colonne.plusPetit, points);
            colonne.plusGrand = std::max(colonne.plusGrand, points);
        }
        colonne.moyenne = somme / static_cast<double>(colonne.fin - debut);
        colonne.niveau = parties[colonne.fin - 1].ligne.niveau;
        liste.append(colonne);
    }
    return liste;
}

// Draws one pupil's chart. It keeps references to the Eleve and its games, so it must not outlive
// them; cartes uses it as a temporary within one statement.
class Graphique {
public:
    // Needs at least one recorded game: with none, m_pas would divide by zero and dates() would
    // read the front of an empty list. cartes makes that check.
    explicit Graphique(const Eleve& eleve)
        : m_eleve(eleve), m_parties(eleve.parties), m_colonnes(colonnes(eleve.parties))
    {
        // Starting from 0 and kPointsPourMonter keeps both on the scale whatever the scores, so
        // the threshold line always falls inside the frame. With a threshold above 0, it also
        // keeps m_haut above m_bas, which y() divides by.
        int plusPetit = 0;
        int plusGrand = kPointsPourMonter;
        for (const Colonne& colonne : m_colonnes) {
            plusPetit = std::min(plusPetit, colonne.plusPetit);
            plusGrand = std::max(plusGrand, colonne.plusGrand);
        }
        // Round outwards to fives; in doubles, as an edited file may hold any 32-bit number.
        m_bas = std::floor(plusPetit / 5.0) * 5.0;
        // A top of 23 gives ceil(4.6) * 5 = 25, and a lowest score of -3 gives floor(-0.6) * 5 =
        // -5 above. Exact multiples of five stay as they are.
        m_haut = std::ceil(plusGrand / 5.0) * 5.0;
        // Each column gets an equal slot whatever its dates: 50 columns have 266 / 50 = 5.32 units
        // each, a lone one has all 266.
        m_pas = kLargeurTrace / static_cast<double>(m_colonnes.size());
    }

    void dessiner(QString& html) const
    {
        // The name goes in with the last arg(): a "%1" typed in it would otherwise be replaced by
        // a later value. It is escaped because it stands in a quoted attribute as well as in the
        // title.
        html += QStringLiteral("<svg viewBox=\"0 0 %1 %2\" role=\"img\" aria-label=\"Points "
                               "par partie de %3\"><title>Points par partie de %3</title>")
                    .arg(kLargeur)
                    .arg(kHauteur)
                    .arg(echapperHtml(m_eleve.nom));
        // SVG paints in document order, so the bands must come first; drawn later, they would
        // cover the frame, the curve and the dots.
        bandes(html);
        axes(html);
        courbe(html);
        points(html);
        dates(html);
        html += QStringLiteral("</svg>");
    }

private:
    // The middle of the slot, hence the half: a lone column lands at 26 + 266 * 0.5 = 159, the
    // centre of the frame, where dates() also puts its only date.
    double x(qsizetype i) const { return kGauche + m_pas * (static_cast<double>(i) + 0.5); }
    double y(double points) const
    {
        // SVG's y grows downwards, so the scale is turned over: m_haut gives 20, the top of the
        // frame, and m_bas gives 20 + 94 = 114, its bottom.
        return kHaut + kHauteurTrace * (m_haut - points) / (m_haut - m_bas);
    }

    // A tinted band for each run of dots at one level, named at its top when there is room.
    void bandes(QString& html) const
    {
        qsizetype debut = 0;
        while (debut < m_colonnes.size()) {
            const int niveau = m_colonnes[debut].niveau;
            qsizetype fin = debut + 1;
            // Compares the real levels, not their colour classes: levels 9 and 10 share the grey
            // but still make two bands, each with its own label.
            while (fin < m_colonnes.size() && m_colonnes[fin].niveau == niveau)
                ++fin;
            // The edge of the slot, not its middle as in x(): neighbouring bands then touch and
            // together fill the frame.
            const double gauche = kGauche + m_pas * static_cast<double>(debut);
            const double largeur = m_pas * static_cast<double>(fin - debut);
            html += QStringLiteral("<rect class=\"n%1\" x=\"").arg(classeNiveau(niveau));
            ajouterCoordonnee(html, gauche);
            html += QStringLiteral("\" y=\"%1\" width=\"").arg(kHaut);
            ajouterCoordonnee(html, largeur);
            html += QStringLiteral("\" height=\"%1\"/>").arg(kHauteurTrace);
            // Widths are in SVG units. With slots of 5.32, a band of 8 columns (42.56) reads "niv.
            // 3", one of 3 columns (15.96) only "3", and one of 2 (10.64) has no label, which
            // would run into its neighbours.
            const QString etiquette = largeur >= 38   ? QStringLiteral("niv. %1").arg(niveau)
                                      : largeur >= 14 ? QString::number(niveau)
                                                      : QString();
            if (!etiquette.isEmpty()) {
                html += QStringLiteral("<text class=\"niv\" text-anchor=\"middle\" x=\"");
                ajouterCoordonnee(html, gauche + largeur / 2);
                // y is 14, just above the frame, in the margin that kHaut leaves free.
                html += QStringLiteral("\" y=\"%1\">%2</text>").arg(kHaut - 6).arg(etiquette);
            }
            debut = fin;
        }
    }

    void axes(QString& html) const
    {
        html += QStringLiteral("<rect class=\"cadre\" x=\"%1\" y=\"%2\" width=\"%3\" "
                               "height=\"%4\"/>")
                    .arg(kGauche)
                    .arg(kHaut)
                    .arg(kLargeurTrace)
                    .arg(kHauteurTrace);
        // Writes one figure of the scale, right-aligned 4 units left of the frame. An empty classe
        // leaves the attribute out.
        const auto graduation = [&](double valeur, const QString& classe) {
            html +=
                QStringLiteral("<text%1 text-anchor=\"end\" x=\"%2\" y=\"")
                    .arg(classe.isEmpty() ? QString() : QStringLiteral(" class=\"%1\"").arg(classe))
                    .arg(kGauche - 4);
            // SVG places text by its baseline; 3.5 units lower centres a 10.5-unit figure on its
            // height.
            ajouterCoordonnee(html, y(valeur) + 3.5);
            html += QStringLiteral("\">%1</text>").arg(valeur, 0, 'f', 0);
        };
        graduation(m_bas, QString());
        // When no score passes the threshold, the top of the scale can be the threshold itself;
        // its figure then takes the red, as the test below adds no second one.
        graduation(m_haut, m_haut == kPointsPourMonter ? QStringLiteral("seuil-texte") : QString());
        // The threshold gets its own figure unless it would overprint one of the other two.
        const double ecartMin = (m_haut - m_bas) / 8;
        // An eighth of the scale is 94 / 8 = 11.75 units, a little more than the text is high. On
        // a scale from 0 to 40, the threshold must be at least 5 points from both ends to get its
        // figure.
        if (m_haut - kPointsPourMonter >= ecartMin && kPointsPourMonter - m_bas >= ecartMin)
            graduation(kPointsPourMonter, QStringLiteral("seuil-texte"));
        // Drawn even when its figure was left out, and at the same height at both ends.
        html += QStringLiteral("<line class=\"seuil\" x1=\"%1\" x2=\"%2\" y1=\"")
                    .arg(kGauche)
                    .arg(kLargeur - kDroite);
        ajouterCoordonnee(html, y(kPointsPourMonter));
        html += QStringLiteral("\" y2=\"");
        ajouterCoordonnee(html, y(kPointsPourMonter));
        html += QStringLiteral("\"/>");
    }

    void courbe(QString& html) const
    {
        // A line needs two points; a single column shows its dot alone.
        if (m_colonnes.size() < 2)
            return;
        html += QStringLiteral("<polyline class=\"courbe\" points=\"");
        for (qsizetype i = 0; i < m_colonnes.size(); ++i) {
            if (i > 0)
                html += u' ';
            ajouterCoordonnee(html, x(i));
            html += u',';
            // Passes through the means, the same heights as the dots, so both stay aligned when a
            // column stands for several games.
            ajouterCoordonnee(html, y(m_colonnes[i].moyenne));
        }
        html += QStringLiteral("\"/>");
    }

    void points(QString& html) const
    {
        for (qsizetype i = 0; i < m_colonnes.size(); ++i) {
            const Colonne& colonne = m_colonnes[i];
            // Asked of each column, not of the whole chart: with 61 games the last run holds one
            // game, and is drawn and titled as a single game among the larger runs.
            const bool paquet = colonne.fin - colonne.debut > 1;
            // Equal scores would give a bar of no length. The bar comes before its circle, so the
            // dot stays on top of it.
            if (paquet && colonne.plusGrand > colonne.plusPetit) {
                html += QStringLiteral("<line class=\"etendue\" x1=\"");
                ajouterCoordonnee(html, x(i));
                html += QStringLiteral("\" x2=\"");
                ajouterCoordonnee(html, x(i));
                html += QStringLiteral("\" y1=\"");
                ajouterCoordonnee(html, y(colonne.plusGrand));
                html += QStringLiteral("\" y2=\"");
                ajouterCoordonnee(html, y(colonne.plusPetit));
                html += QStringLiteral("\"/>");
            }
            html += QStringLiteral("<circle class=\"p%1\" r=\"%2\" cx=\"")
                        .arg(classeNiveau(colonne.niveau))
                        .arg(paquet ? QStringLiteral("2.6") : QStringLiteral("3.2"));
            ajouterCoordonnee(html, x(i));
            html += QStringLiteral("\" cy=\"");
            ajouterCoordonnee(html, y(colonne.moyenne));
            // The title inside the circle is what a browser shows on hover. Both functions return
            // text already escaped, so it must not be escaped again here.
            html += QStringLiteral("\"><title>%1</title></circle>")
                        .arg(paquet ? titrePaquet(colonne) : titrePartie(colonne.debut));
        }
    }

    QString titrePartie(qsizetype i) const
    {
        const LigneResultat& ligne = m_parties[i].ligne;
        // The form of arg() with several strings fills all places in one pass, so a "%2" in an
        // edited date stays as typed.
        return QStringLiteral("%1 : %2, niveau %3")
            .arg(echapperHtml(ligne.date),
                 pluriel(ligne.points, QStringLiteral("point"), QStringLiteral("points")),
                 QString::number(ligne.niveau));
    }

    QString titrePaquet(const Colonne& colonne) const
    {
        const QString& premiere = m_parties[colonne.debut].ligne.date;
        const QString& derniere = m_parties[colonne.fin - 1].ligne.date;
        // Dates are compared as plain text, with no parsing, so an unreadable one still works; a
        // run whose first and last dates are the same text reads "le ..." rather than "du ... au
        // ...".
        const QString quand =
            premiere == derniere
                ? QStringLiteral("le %1").arg(echapperHtml(premiere))
                : QStringLiteral("du %1 au %2").arg(echapperHtml(premiere), echapperHtml(derniere));
        return QStringLiteral("%1 : %2 parties, %3 points en moyenne (de %4 à %5), niveau %6")
            .arg(quand, QString::number(colonne.fin - colonne.debut),
                 nombreFrancais(colonne.moyenne), QString::number(colonne.plusPetit),
                 QString::number(colonne.plusGrand), QString::number(colonne.niveau));
    }

    // The first and the last date under the chart: the span of time it covers.
    void dates(QString& html) const
    {
        // y = 132, in the bottom margin, 18 units under the frame.
        const int ligneDates = kHauteur - 8;
        const QString premiere = echapperHtml(dateCourte(m_parties.front().ligne.date));
        // One game has the same first and last date: written once, under its dot, instead of at
        // both ends.
        if (m_parties.size() == 1) {
            html += QStringLiteral("<text text-anchor=\"middle\" x=\"%1\" y=\"%2\">%3</text>")
                        .arg(kGauche + kLargeurTrace / 2)
                        .arg(ligneDates)
                        .arg(premiere);
            return;
        }
        html += QStringLiteral("<text x=\"%1\" y=\"%2\">%3</text>")
                    .arg(kGauche)
                    .arg(ligneDates)
                    .arg(premiere);
        // Anchored by its end, so that the text grows leftwards from the right edge of the frame
        // and not out of the chart.
        html += QStringLiteral("<text text-anchor=\"end\" x=\"%1\" y=\"%2\">%3</text>")
                    .arg(kLargeur - kDroite)
                    .arg(ligneDates)
                    .arg(echapperHtml(dateCourte(m_parties.back().ligne.date)));
    }

    // References, not copies: the pupil's list of games can be long, and titles read it again
    // after the columns are built.
    const Eleve& m_eleve;
    const QList<Partie>& m_parties;
    QList<Colonne> m_colonnes;
    // Ends of the vertical scale, in points, both multiples of five once the constructor has run;
    // m_pas is the width of one column in SVG units.
    double m_bas = 0;
    double m_haut = kPointsPourMonter;
    double m_pas = 0;
};

// One answer for the whole class, because the header and every row must agree on whether the
// column exists.
bool attenteDansLaClasse(const Classe& classe)
{
    return std::any_of(classe.eleves.cbegin(), classe.eleves.cend(),
                       [](const Eleve& eleve) { return !eleve.enAttente.isEmpty(); });
}

void tableau(QString& html, const Classe& classe)
{
    // Most classes never have a game waiting: the column would only widen the table.
    const bool attente = attenteDansLaClasse(classe);
    html += QStringLiteral(
        "<section aria-labelledby=\"t-classe\"><h2 id=\"t-classe\">La classe</h2>\n"
        // Too wide for a phone: the table scrolls in its own box, which a keyboard can reach.
        "<div class=\"defile\" role=\"region\" aria-labelledby=\"t-classe\" tabindex=\"0\"><table>"
        "<thead><tr><th scope=\"col\">Élève</th><th scope=\"col\" class=\"n\">Niveau actuel</th>"
        "<th scope=\"col\" class=\"n\">Parties jouées</th>");
    if (attente)
        html += QStringLiteral("<th scope=\"col\" class=\"n\">En attente</th>");
    html += QStringLiteral(
        "<th scope=\"col\" class=\"n\">Meilleur score</th><th scope=\"col\" class=\"n\">Dernier "
        "score</th><th scope=\"col\">Dernière partie</th></tr></thead>\n<tbody>\n");
    // The dash stands for "no value", which a 0 would not say: a pupil may really have scored 0.
    const QString rien = QStringLiteral("<td class=\"rien\">—</td>");
    for (qsizetype i = 0; i < classe.eleves.size(); ++i) {
        const Eleve& eleve = classe.eleves[i];
        // The anchor is the position in the class, from 1, and not the name: two pupils may share
        // a name, and a name may hold characters that do not suit a link.
        html += QStringLiteral("<tr><th scope=\"row\"><a href=\"#eleve-%1\">%2</a>%3</th>")
                    .arg(QString::number(i + 1), echapperHtml(eleve.nom),
                         eleve.nomIllisible
                             ? QStringLiteral(" <span class=\"note\">(nom mal encodé)</span>")
                             : QString());
        // The level counts only when a record was read; without one, the cell shows the dash
        // rather than the field's value.
        html += eleve.fiche ? QStringLiteral("<td class=\"n\">%1</td>").arg(eleve.niveau) : rien;
        html += QStringLiteral("<td class=\"n\">%1</td>").arg(eleve.parties.size());
        // Tests the same flag as the header: a row that skipped the cell would shift all its later
        // cells one column to the left.
        if (attente)
            html +=
                eleve.enAttente.isEmpty()
                    ? rien
                    : QStringLiteral("<td class=\"n attente\">%1</td>").arg(eleve.enAttente.size());
        const Partie* derniere = derniereEnregistree(eleve);
        if (derniere == nullptr) {
            // Three dashes for the three remaining columns: best score, last score, last game.
            html += rien + rien + rien;
        } else {
            // Dereferenced below with no check of its own, so derniereEnregistree() must return
            // null whenever parties is empty. Among equal best scores the first is found, which
            // changes nothing as only the points are shown.
            const auto meilleure = std::max_element(
                eleve.parties.cbegin(), eleve.parties.cend(),
                [](const Partie& a, const Partie& b) { return a.ligne.points < b.ligne.points; });
            html += QStringLiteral("<td class=\"n\">%1</td><td class=\"n\">%2</td><td>%3</td>")
                        .arg(QString::number(meilleure->ligne.points),
                             QString::number(derniere->ligne.points),
                             echapperHtml(derniere->ligne.date));
        }
        html += QStringLiteral("</tr>\n");
    }
    html += QStringLiteral("</tbody></table></div></section>\n");
}

void illisibles(QString& html, const Classe& classe)
{
    // No heading either when all the files were read, so the page does not raise a worry for
    // nothing.
    if (classe.illisibles.isEmpty())
        return;
    html += QStringLiteral("<section aria-labelledby=\"t-illisibles\"><h2 id=\"t-illisibles\">"
                           "Fichiers non lus</h2>\n<p class=\"aide\">Ces fichiers du dossier ne "
                           "sont pas des fiches d'élève valides ; le bilan les laisse de "
                           "côté.</p>\n<ul class=\"illisibles\">\n");
    for (const FicheIllisible& fiche : classe.illisibles)
        html += QStringLiteral("<li><strong>%1</strong> : %2</li>\n")
                    .arg(echapperHtml(fiche.nom), echapperHtml(fiche.raison));
    html += QStringLiteral("</ul></section>\n");
}

// Shown as they will be recorded, but apart: the record does not hold them yet.
void partiesEnAttente(QString& html, const Eleve& eleve)
{
    if (eleve.enAttente.isEmpty())
        return;
    // Keeps a card short after a long outage: with 7 games waiting, 5 are listed, then "et 2
    // autres". bilanCsv() writes a row for each, which is why the last item points to bilan.csv.
    constexpr qsizetype kMontrees = 5;
    // Why, as far as the folder tells now: a frozen record, or else a server out of reach when
    // the game ended (each seat also said why on its standard error).
    const QString pourquoi = eleve.gelee
                                 ? QStringLiteral("la fiche est gelée : elle est en lecture seule")
                                 : QStringLiteral("serveur de l'école injoignable à ce "
                                                  "moment-là, ou fiche alors en lecture seule");
    // %2 is used twice, for the plural of "jouée" and of "inscrite": one "s" or nothing, by the
    // same test as pluriel().
    html += QStringLiteral("<p class=\"attente\">%1 : jouée%2, mais pas encore inscrite%2 dans la "
                           "fiche (%3). Le jeu complète la fiche dès que l'élève rejoue et que "
                           "sa fiche peut être modifiée.</p><ul class=\"attente\">")
                .arg(pluriel(eleve.enAttente.size(), QStringLiteral("partie en attente"),
                             QStringLiteral("parties en attente")),
                     eleve.enAttente.size() == 1 ? QString() : QStringLiteral("s"), pourquoi);
    for (qsizetype i = 0; i < std::min(kMontrees, eleve.enAttente.size()); ++i) {
        const LigneResultat& ligne = eleve.enAttente[i].ligne;
        html += QStringLiteral("<li>%1 : %2, niveau %3</li>")
                    .arg(echapperHtml(ligne.date),
                         pluriel(ligne.points, QStringLiteral("point"), QStringLiteral("points")),
                         QString::number(ligne.niveau));
    }
    if (eleve.enAttente.size() > kMontrees)
        html += QStringLiteral("<li>et %1 (toutes dans bilan.csv)</li>")
                    .arg(pluriel(eleve.enAttente.size() - kMontrees, QStringLiteral("autre"),
                                 QStringLiteral("autres")));
    html += QStringLiteral("</ul>");
}

void cartes(QString& html, const Classe& classe)
{
    // The two figures come from the constants that drive the drawing, so the help text follows
    // when they change.
    html += QStringLiteral(
                "<section aria-labelledby=\"t-progres\"><h2 id=\"t-progres\">Points à chaque "
                "partie</h2>"
                "\n<p class=\"aide\">De la plus ancienne partie à la plus récente : un point par "
                "partie jusqu'à %1 parties ; au-delà, chaque point est la moyenne de parties qui "
                "se suivent, et son trait va du plus petit au plus grand score de ces parties. La "
                "couleur du fond indique le niveau joué ; la ligne rouge en pointillés marque les "
                "%2 points qui font passer au niveau suivant.</p>\n<div class=\"cartes\">\n")
                .arg(kPointsMax)
                .arg(kPointsPourMonter);
    for (qsizetype i = 0; i < classe.eleves.size(); ++i) {
        const Eleve& eleve = classe.eleves[i];
        // The same function and count as in colonnes(), so the "un point pour 2 parties" of a card
        // with 61 games matches its dots.
        const qsizetype paquet = taillePaquet(eleve.parties.size());
        // This id is the target of the link in the class table: both loops must walk classe.eleves
        // in the same order and count from 1.
        html += QStringLiteral("<article class=\"carte\" id=\"eleve-%1\"><h3>%2</h3>"
                               "<p>Niveau actuel : %3 · %4%5%6</p>")
                    .arg(QString::number(i + 1), echapperHtml(eleve.nom),
                         eleve.fiche ? QString::number(eleve.niveau)
                                     : QStringLiteral("inconnu (pas de fiche lisible)"),
                         pluriel(eleve.parties.size(), QStringLiteral("partie"),
                                 QStringLiteral("parties")),
                         paquet > 1 ? QStringLiteral(" · un point pour %1 parties").arg(paquet)
                                    : QString(),
                         eleve.enAttente.isEmpty()
                             ? QString()
                             : QStringLiteral(" · <span class=\"attente\">%1 en attente</span>")
                                   .arg(eleve.enAttente.size()));
        if (eleve.nomIllisible)
            html += QStringLiteral(
                "<p class=\"note\">Le nom de ce fichier n'est pas écrit en UTF-8 (il vient sans "
                "doute d'un autre ordinateur) : chaque octet illisible y est montré sous la forme "
                "\\xNN.</p>");
        // The guard Graphique relies on. Only recorded games count here: a pupil whose games are
        // all waiting gets this sentence, then the list of them.
        if (eleve.parties.isEmpty())
            html += QStringLiteral("<p class=\"vide\">Aucune partie enregistrée.</p>");
        else
            Graphique(eleve).dessiner(html);
        partiesEnAttente(html, eleve);
        html += QStringLiteral("</article>\n");
    }
    html += QStringLiteral("</div></section>\n");
}

} // namespace

// Reads the text once and writes to another string, so the "&" of an entity it has just written is
// not escaped again. Call it exactly once per text: twice would show "&amp;amp;" for "&".
QString echapperHtml(const QString& texte)
{
    QString sortie;
    sortie.reserve(texte.size());
    // Goes by UTF-16 unit: the halves of a character outside the basic plane match no case and are
    // copied in order, so the pair stays whole.
    for (const QChar c : texte) {
        switch (c.unicode()) {
        case u'&':
            sortie += QLatin1String("&amp;");
            break;
        case u'<':
            sortie += QLatin1String("&lt;");
            break;
        case u'>':
            sortie += QLatin1String("&gt;");
            break;
        case u'"':
            sortie += QLatin1String("&quot;");
            break;
        case u'\'':
            sortie += QLatin1String("&#39;");
            break;
        default:
            // Control characters are not allowed in an HTML page.
            if ((c.unicode() < 0x20 && c != u'\t' && c != u'\n') ||
                (c.unicode() >= 0x7F && c.unicode() <= 0x9F))
                sortie += QChar::ReplacementCharacter;
            else
                sortie += c;
        }
    }
    return sortie;
}

QByteArray bilanHtml(const Classe& classe, const QString& dossier, const QDate& jour)
{
    // Counted before anything is written, since the header shows both totals and the size reserved
    // depends on the first.
    qsizetype parties = 0;
    qsizetype enAttente = 0;
    for (const Eleve& eleve : classe.eleves) {
        parties += eleve.parties.size();
        enAttente += eleve.enAttente.size();
    }

    QString html;
    // A first guess to spare reallocations, not a limit: the string grows past it as needed.
    html.reserve(4096 + parties * 12);
    html += QStringLiteral("<!DOCTYPE html>\n<html lang=\"fr\">\n<head>\n<meta charset=\"utf-8\">\n"
                           "<meta name=\"viewport\" content=\"width=device-width, "
                           "initial-scale=1\">\n<title>Bilan de la classe</title>\n<style>");
    // Added as it is, outside any arg(). QLatin1String takes each byte for one character, so
    // kStyle must stay plain ASCII: an accent in a comment or a font name would come out garbled.
    html += QLatin1String(kStyle);
    html +=
        QStringLiteral("</style>\n</head>\n<body>\n<header><h1>Bilan de la classe</h1>"
                       "<p>%1 · %2%3 · dossier <code>%4</code> · le %5</p></header>\n<main>\n")
            .arg(pluriel(classe.eleves.size(), QStringLiteral("élève"), QStringLiteral("élèves")),
                 pluriel(parties, QStringLiteral("partie enregistrée"),
                         QStringLiteral("parties enregistrées")),
                 enAttente == 0 ? QString()
                                : u" · "_s + pluriel(enAttente, QStringLiteral("partie en attente"),
                                                     QStringLiteral("parties en attente")),
                 echapperHtml(dossier), jour.toString(QStringLiteral("dd/MM/yyyy")));
    tableau(html, classe);
    illisibles(html, classe);
    cartes(html, classe);
    html += QStringLiteral("</main>\n</body>\n</html>\n");
    // The encoding must stay the one that the charset in the head announces, or the accents would
    // be misread.
    return html.toUtf8();
}
