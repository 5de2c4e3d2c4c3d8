#include "bilan/html.h"

#include "bilan/classe.h"
#include "game/partie.h"

#include <QDate>

#include <algorithm>
#include <cmath>

namespace {

// The chart, in SVG user units; the page scales it to the width of its card.
constexpr int kLargeur = 300;
constexpr int kHauteur = 140;
constexpr int kGauche = 26;
constexpr int kDroite = 8;
constexpr int kHaut = 20;
constexpr int kBas = 26;
constexpr double kLargeurTrace = kLargeur - kGauche - kDroite;
constexpr double kHauteurTrace = kHauteur - kHaut - kBas;
// Past this many games the dots would merge into a smear: the line alone tells the story.
constexpr qsizetype kPointsMax = 60;
// Past this many the line itself thins, or it would fill the chart.
constexpr qsizetype kCourbeDense = 150;
constexpr qsizetype kDateAffichee = 16;
constexpr int kNiveauxColores = 8;

constexpr char kStyle[] = R"(
:root{color-scheme:light}
body{margin:0;background:#f5f6f8;color:#1f2937;font:15px/1.45 "Liberation Sans",Arial,Helvetica,sans-serif}
header{background:#1e3a5f;color:#fff;padding:18px 28px}
h1{margin:0;font-size:26px;font-weight:700}
header p{margin:4px 0 0;color:#dbe4ef}
header code{font-size:14px;overflow-wrap:anywhere}
main{padding:6px 28px 28px;max-width:1200px}
h2{font-size:19px;margin:24px 0 10px;color:#1e3a5f}
.defile{max-width:100%;overflow-x:auto}
table{border-collapse:collapse;background:#fff;border:1px solid #e2e5ea}
th,td{padding:6px 14px;border-bottom:1px solid #e9ebef;text-align:left}
thead th{background:#eef2f7;font-size:14px;vertical-align:bottom}
thead th.n{text-align:right}
tbody th{font-weight:600}
tbody tr:nth-child(even){background:#fafbfc}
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
.dense{stroke-width:.7}
circle{stroke:#fff;stroke-width:1}
.n0{fill:#f3f4f6}.n1{fill:#dbeafe}.n2{fill:#dcfce7}.n3{fill:#fef3c7}.n4{fill:#ffedd5}
.n5{fill:#fce7f3}.n6{fill:#ede9fe}.n7{fill:#ccfbf1}.n8{fill:#fee2e2}
.p0{fill:#6b7280}.p1{fill:#2563eb}.p2{fill:#16a34a}.p3{fill:#b45309}.p4{fill:#ea580c}
.p5{fill:#db2777}.p6{fill:#7c3aed}.p7{fill:#0d9488}.p8{fill:#dc2626}
@media (max-width:600px){header{padding:14px 14px}h1{font-size:22px}main{padding:4px 10px 20px}th,td{padding:6px 9px}.cartes{gap:10px}}
@page{size:A4 portrait;margin:14mm 12mm}
@media print{body{background:#fff;font-size:12px}header{background:none;color:#000;padding:0 0 6px;border-bottom:2px solid #1e3a5f}header p{color:#333}main{padding:0;max-width:none}
h2{break-after:avoid}.defile{overflow:visible}tr{break-inside:avoid}a{color:inherit}
.cartes{grid-template-columns:1fr 1fr;gap:10px}.carte{break-inside:avoid;page-break-inside:avoid}}
)";

QString pluriel(qsizetype nombre, const QString& un, const QString& plusieurs)
{
    return QString::number(nombre) + u' ' + (nombre == 1 ? un : plusieurs);
}

// One decimal is finer than a pixel at any size the page shows the chart.
void ajouterCoordonnee(QString& sortie, double valeur)
{
    long dixiemes = std::lround(valeur * 10);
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

int classeNiveau(int niveau)
{
    return niveau >= 1 && niveau <= kNiveauxColores ? niveau : 0;
}

QString dateCourte(const QString& date)
{
    if (date.size() <= kDateAffichee)
        return date;
    return date.first(kDateAffichee - 1) + u'…';
}

class Graphique {
public:
    explicit Graphique(const Eleve& eleve) : m_eleve(eleve), m_parties(eleve.parties)
    {
        int plusPetit = 0;
        int plusGrand = kPointsPourMonter;
        for (const Partie& partie : m_parties) {
            plusPetit = std::min(plusPetit, partie.ligne.points);
            plusGrand = std::max(plusGrand, partie.ligne.points);
        }
        // Round outwards to fives; in doubles, as an edited file may hold any 32-bit number.
        m_bas = std::floor(plusPetit / 5.0) * 5.0;
        m_haut = std::ceil(plusGrand / 5.0) * 5.0;
        m_pas = kLargeurTrace / static_cast<double>(m_parties.size());
    }

    void dessiner(QString& html) const
    {
        html += QStringLiteral("<svg viewBox=\"0 0 %1 %2\" role=\"img\" aria-label=\"Points "
                               "par partie de %3\"><title>Points par partie de %3</title>")
                    .arg(kLargeur)
                    .arg(kHauteur)
                    .arg(echapperHtml(m_eleve.nom));
        bandes(html);
        axes(html);
        courbe(html);
        points(html);
        dates(html);
        html += QStringLiteral("</svg>");
    }

private:
    double x(qsizetype i) const { return kGauche + m_pas * (static_cast<double>(i) + 0.5); }
    double y(double points) const
    {
        return kHaut + kHauteurTrace * (m_haut - points) / (m_haut - m_bas);
    }

    // A tinted band for each run of games at one level, named at its top when there is room.
    void bandes(QString& html) const
    {
        qsizetype debut = 0;
        while (debut < m_parties.size()) {
            const int niveau = m_parties[debut].ligne.niveau;
            qsizetype fin = debut + 1;
            while (fin < m_parties.size() && m_parties[fin].ligne.niveau == niveau)
                ++fin;
            const double gauche = kGauche + m_pas * static_cast<double>(debut);
            const double largeur = m_pas * static_cast<double>(fin - debut);
            html += QStringLiteral("<rect class=\"n%1\" x=\"").arg(classeNiveau(niveau));
            ajouterCoordonnee(html, gauche);
            html += QStringLiteral("\" y=\"%1\" width=\"").arg(kHaut);
            ajouterCoordonnee(html, largeur);
            html += QStringLiteral("\" height=\"%1\"/>").arg(kHauteurTrace);
            const QString etiquette = largeur >= 38   ? QStringLiteral("niv. %1").arg(niveau)
                                      : largeur >= 14 ? QString::number(niveau)
                                                      : QString();
            if (!etiquette.isEmpty()) {
                html += QStringLiteral("<text class=\"niv\" text-anchor=\"middle\" x=\"");
                ajouterCoordonnee(html, gauche + largeur / 2);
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
        const auto graduation = [&](double valeur, const QString& classe) {
            html +=
                QStringLiteral("<text%1 text-anchor=\"end\" x=\"%2\" y=\"")
                    .arg(classe.isEmpty() ? QString() : QStringLiteral(" class=\"%1\"").arg(classe))
                    .arg(kGauche - 4);
            ajouterCoordonnee(html, y(valeur) + 3.5);
            html += QStringLiteral("\">%1</text>").arg(valeur, 0, 'f', 0);
        };
        graduation(m_bas, QString());
        graduation(m_haut, m_haut == kPointsPourMonter ? QStringLiteral("seuil-texte") : QString());
        // The threshold gets its own figure unless it would overprint one of the other two.
        const double ecartMin = (m_haut - m_bas) / 8;
        if (m_haut - kPointsPourMonter >= ecartMin && kPointsPourMonter - m_bas >= ecartMin)
            graduation(kPointsPourMonter, QStringLiteral("seuil-texte"));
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
        if (m_parties.size() < 2)
            return;
        html += m_parties.size() > kCourbeDense
                    ? QStringLiteral("<polyline class=\"courbe dense\" points=\"")
                    : QStringLiteral("<polyline class=\"courbe\" points=\"");
        for (qsizetype i = 0; i < m_parties.size(); ++i) {
            if (i > 0)
                html += u' ';
            ajouterCoordonnee(html, x(i));
            html += u',';
            ajouterCoordonnee(html, y(m_parties[i].ligne.points));
        }
        html += QStringLiteral("\"/>");
    }

    void points(QString& html) const
    {
        if (m_parties.size() > kPointsMax)
            return;
        for (qsizetype i = 0; i < m_parties.size(); ++i) {
            const LigneResultat& ligne = m_parties[i].ligne;
            html += QStringLiteral("<circle class=\"p%1\" r=\"3.2\" cx=\"")
                        .arg(classeNiveau(ligne.niveau));
            ajouterCoordonnee(html, x(i));
            html += QStringLiteral("\" cy=\"");
            ajouterCoordonnee(html, y(ligne.points));
            html +=
                QStringLiteral("\"><title>%1 : %2, niveau %3</title></circle>")
                    .arg(echapperHtml(ligne.date),
                         pluriel(ligne.points, QStringLiteral("point"), QStringLiteral("points")),
                         QString::number(ligne.niveau));
        }
    }

    // The first and the last date under the chart: the span of time it covers.
    void dates(QString& html) const
    {
        const int ligneDates = kHauteur - 8;
        const QString premiere = echapperHtml(dateCourte(m_parties.front().ligne.date));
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
        html += QStringLiteral("<text text-anchor=\"end\" x=\"%1\" y=\"%2\">%3</text>")
                    .arg(kLargeur - kDroite)
                    .arg(ligneDates)
                    .arg(echapperHtml(dateCourte(m_parties.back().ligne.date)));
    }

    const Eleve& m_eleve;
    const QList<Partie>& m_parties;
    double m_bas = 0;
    double m_haut = kPointsPourMonter;
    double m_pas = 0;
};

void tableau(QString& html, const Classe& classe)
{
    html += QStringLiteral(
        "<section aria-labelledby=\"t-classe\"><h2 id=\"t-classe\">La classe</h2>\n"
        // Too wide for a phone: the table scrolls in its own box, which a keyboard can reach.
        "<div class=\"defile\" role=\"region\" aria-labelledby=\"t-classe\" tabindex=\"0\"><table>"
        "<thead><tr><th scope=\"col\">Élève</th><th scope=\"col\" class=\"n\">Niveau actuel</th>"
        "<th scope=\"col\" class=\"n\">Parties jouées</th><th scope=\"col\" class=\"n\">"
        "Meilleur score</th><th scope=\"col\" class=\"n\">Dernier score</th><th "
        "scope=\"col\">Dernière partie</th></tr></thead>"
        "\n<tbody>\n");
    const QString rien = QStringLiteral("<td class=\"rien\">—</td>");
    for (qsizetype i = 0; i < classe.eleves.size(); ++i) {
        const Eleve& eleve = classe.eleves[i];
        html += QStringLiteral("<tr><th scope=\"row\"><a href=\"#eleve-%1\">%2</a></th>"
                               "<td class=\"n\">%3</td><td class=\"n\">%4</td>")
                    .arg(QString::number(i + 1), echapperHtml(eleve.nom),
                         QString::number(eleve.niveau), QString::number(eleve.parties.size()));
        const Partie* derniere = derniereEnregistree(eleve);
        if (derniere == nullptr) {
            html += rien + rien + rien;
        } else {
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

void cartes(QString& html, const Classe& classe)
{
    html +=
        QStringLiteral(
            "<section aria-labelledby=\"t-progres\"><h2 id=\"t-progres\">Points à chaque "
            "partie</h2>"
            "\n<p class=\"aide\">Une partie par point, de la plus ancienne à la plus récente. La "
            "couleur du fond indique le niveau joué ; la ligne rouge en pointillés marque les "
            "%1 points qui font passer au niveau suivant.</p>\n<div class=\"cartes\">\n")
            .arg(kPointsPourMonter);
    for (qsizetype i = 0; i < classe.eleves.size(); ++i) {
        const Eleve& eleve = classe.eleves[i];
        html +=
            QStringLiteral("<article class=\"carte\" id=\"eleve-%1\"><h3>%2</h3>"
                           "<p>Niveau actuel : %3 · %4</p>")
                .arg(QString::number(i + 1), echapperHtml(eleve.nom), QString::number(eleve.niveau),
                     pluriel(eleve.parties.size(), QStringLiteral("partie"),
                             QStringLiteral("parties")));
        if (eleve.parties.isEmpty())
            html += QStringLiteral("<p class=\"vide\">Aucune partie enregistrée.</p>");
        else
            Graphique(eleve).dessiner(html);
        html += QStringLiteral("</article>\n");
    }
    html += QStringLiteral("</div></section>\n");
}

} // namespace

QString echapperHtml(const QString& texte)
{
    QString sortie;
    sortie.reserve(texte.size());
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
    qsizetype parties = 0;
    for (const Eleve& eleve : classe.eleves)
        parties += eleve.parties.size();

    QString html;
    html.reserve(4096 + parties * 12);
    html += QStringLiteral("<!DOCTYPE html>\n<html lang=\"fr\">\n<head>\n<meta charset=\"utf-8\">\n"
                           "<meta name=\"viewport\" content=\"width=device-width, "
                           "initial-scale=1\">\n<title>Bilan de la classe</title>\n<style>");
    html += QLatin1String(kStyle);
    html +=
        QStringLiteral("</style>\n</head>\n<body>\n<header><h1>Bilan de la classe</h1>"
                       "<p>%1 · %2 · dossier <code>%3</code> · le %4</p></header>\n<main>\n")
            .arg(pluriel(classe.eleves.size(), QStringLiteral("élève"), QStringLiteral("élèves")),
                 pluriel(parties, QStringLiteral("partie enregistrée"),
                         QStringLiteral("parties enregistrées")),
                 echapperHtml(dossier), jour.toString(QStringLiteral("dd/MM/yyyy")));
    tableau(html, classe);
    illisibles(html, classe);
    cartes(html, classe);
    html += QStringLiteral("</main>\n</body>\n</html>\n");
    return html.toUtf8();
}
