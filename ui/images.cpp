#include "ui/images.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <array>
#include <cmath>
#include <utility>

namespace {

constexpr int kTailleLogo = 126;
constexpr int kTailleAPropos = 60;
constexpr std::array kTaillesIcone{16, 22, 24, 32, 48, 64};

// Below this size the digits would only be a smudge.
constexpr int kTailleDetaillee = 48;

constexpr QColor kFondHaut(255, 247, 222);
constexpr QColor kFondBas(255, 214, 140);
constexpr QColor kBordure(222, 150, 60);
constexpr QColor kZ(157, 12, 80);
constexpr QColor kPastille(221, 255, 196);
constexpr QColor kBordPastille(46, 139, 87);
constexpr QColor kChiffre(0, 32, 64);

constexpr QColor kMagenta(196, 24, 152);
constexpr QColor kTurquoise(48, 208, 196);

// The logo is filled, never stroked: a pen's round corners and the arcs it would be given make
// Qt call atan2, sin and cos, whose code and tables (a third of a megabyte) would be loaded at
// start-up for this one small picture. Round lines are outlines here, filled with the winding
// rule: every piece turns the same way, so that where they overlap they stay filled.

qreal aireSignee(const QPolygonF& contour)
{
    qreal aire = 0;
    for (qsizetype i = 0; i < contour.size(); ++i) {
        const QPointF& u = contour[i];
        const QPointF& v = contour[(i + 1) % contour.size()];
        aire += u.x() * v.y() - v.x() * u.y();
    }
    return aire / 2;
}

void ajouterPiece(QPainterPath& trace, const QPainterPath& piece)
{
    trace.addPath(aireSignee(piece.toFillPolygon()) < 0 ? piece.toReversed() : piece);
}

// A round end or corner.
void ajouterDisque(QPainterPath& trace, QPointF centre, qreal rayon)
{
    QPainterPath disque;
    disque.addEllipse(centre, rayon, rayon);
    ajouterPiece(trace, disque);
}

QPainterPath traceVide()
{
    QPainterPath trace;
    trace.setFillRule(Qt::WindingFill);
    return trace;
}

// What a round pen `largeur` wide leaves along a polyline: a band per segment and a disc at
// every point.
QPainterPath traitArrondi(const QPolygonF& points, qreal largeur)
{
    const qreal demi = largeur / 2;
    QPainterPath trace = traceVide();
    for (qsizetype i = 0; i + 1 < points.size(); ++i) {
        const QPointF a = points[i];
        const QPointF b = points[i + 1];
        const QPointF d = b - a;
        const QPointF n = QPointF(-d.y(), d.x()) * (demi / std::sqrt(QPointF::dotProduct(d, d)));
        QPainterPath bande;
        bande.addPolygon(QPolygonF{a + n, b + n, b - n, a - n});
        bande.closeSubpath();
        ajouterPiece(trace, bande);
    }
    for (const QPointF& point : points)
        ajouterDisque(trace, point, demi);
    return trace;
}

// Digits in a 10 × 16 box, drawn with a round pen 2.5 wide, so they do not depend on the fonts
// installed.
constexpr qreal kPlumeChiffre = 2.5;

// A ring piece, as x, y pairs: its first point, three curves along the outer edge (three points
// each), the point across on the inner edge, three curves back.
using Anneau = std::array<qreal, 40>;

QPainterPath contourAnneau(const Anneau& xy)
{
    const auto point = [&xy](int i) { return QPointF(xy[2 * i], xy[2 * i + 1]); };
    QPainterPath contour;
    contour.moveTo(point(0));
    for (int i = 1; i < 10; i += 3)
        contour.cubicTo(point(i), point(i + 1), point(i + 2));
    contour.lineTo(point(10));
    for (int i = 11; i < 20; i += 3)
        contour.cubicTo(point(i), point(i + 1), point(i + 2));
    contour.closeSubpath();
    return contour;
}

// The 3's two arcs as the rings between their outer and inner edges, their curves those that
// QPainterPath::arcTo gives (taken from it once), with round ends.
// clang-format off
constexpr Anneau kTroisHaut{
    0.694202153, 1.99167673,
    1.45122557, 0.371906657, 3.09459511, -0.75, 5, -0.75,
    7.62335256, -0.75, 9.75, 1.37664744, 9.75, 4,
    9.75, 6.62335256, 7.62335256, 8.75, 5, 8.75,
    5, 6.25,
    6.24264069, 6.25, 7.25, 5.24264069, 7.25, 4,
    7.25, 2.75735931, 6.24264069, 1.75, 5, 1.75,
    4.09734648, 1.75, 3.31884063, 2.28153936, 2.96041155, 3.04868898};
constexpr Anneau kTroisBas{
    5.25, 6.25,
    8.28756612, 6.25, 10.75, 8.60050506, 10.75, 11.5,
    10.75, 14.3994949, 8.28756612, 16.75, 5.25, 16.75,
    2.87363425, 16.75, 0.849268614, 15.3114125, 0.0809132174, 13.2977433,
    2.43049812, 12.441675,
    2.84993848, 13.4966844, 3.95399854, 14.25, 5.25, 14.25,
    6.90685425, 14.25, 8.25, 13.0187831, 8.25, 11.5,
    8.25, 9.98121694, 6.90685425, 8.75, 5.25, 8.75};
// clang-format on

QPainterPath chiffreTrois()
{
    QPainterPath c = traceVide();
    ajouterPiece(c, contourAnneau(kTroisHaut));
    ajouterPiece(c, contourAnneau(kTroisBas));
    const QPointF bouts[] = {
        {1.82730685, 2.52018285}, {5.0, 7.5}, {5.25, 7.5}, {1.25570567, 12.8697091}};
    for (const QPointF& bout : bouts)
        ajouterDisque(c, bout, kPlumeChiffre / 2);
    return c;
}

QPainterPath chiffreSept()
{
    return traitArrondi(QPolygonF{{1.0, 1.0}, {9.0, 1.0}, {3.5, 15.0}}, kPlumeChiffre);
}

void peindrePastille(QPainter& p, QPointF centre, const QPainterPath& chiffre)
{
    constexpr qreal rayon = 17.0;
    constexpr qreal bord = 3.0;
    constexpr qreal echelle = 1.45; // digit box to disc
    p.setPen(Qt::NoPen);
    p.setBrush(kBordPastille);
    p.drawEllipse(centre, rayon + bord / 2, rayon + bord / 2);
    p.setBrush(kPastille);
    p.drawEllipse(centre, rayon - bord / 2, rayon - bord / 2);

    p.save();
    p.translate(centre - QPointF(5.0, 8.0) * echelle);
    p.scale(echelle, echelle);
    p.setBrush(kChiffre);
    p.drawPath(chiffre);
    p.restore();
}

// A Z that carries a 3 to a 7: the two numbers that make ten, the way the game pairs them.
// Painted in a 126-unit square scaled to `taille`, so every size gets its own clean outline.
void peindreLogo(QPainter& p, int taille, bool coinsArrondis)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.scale(taille / qreal(kTailleLogo), taille / qreal(kTailleLogo));

    const bool detaille = taille >= kTailleDetaillee;

    QLinearGradient degrade(0, 0, 0, kTailleLogo);
    degrade.setColorAt(0.0, kFondHaut);
    degrade.setColorAt(1.0, kFondBas);
    if (coinsArrondis) {
        // A 4-wide border, as the band between two rounded squares.
        p.setPen(Qt::NoPen);
        p.setBrush(kBordure);
        p.drawRoundedRect(QRectF(0, 0, kTailleLogo, kTailleLogo), 26, 26);
        p.setBrush(degrade);
        p.drawRoundedRect(QRectF(4, 4, kTailleLogo - 8, kTailleLogo - 8), 22, 22);
    } else {
        p.fillRect(QRectF(0, 0, kTailleLogo, kTailleLogo), degrade);
    }

    const QPointF debut(29, 30);
    const QPointF fin(97, 96);
    const QPolygonF z{debut, QPointF(98, 34), QPointF(28, 92), fin};
    p.setPen(Qt::NoPen);
    p.setBrush(kZ);
    p.drawPath(traitArrondi(z, detaille ? 12.0 : 18.0));

    if (detaille) {
        // Arrowhead on the last stroke, its tip at the 7.
        const QPointF fleche = fin - z[2];
        const QPointF dir = fleche / std::sqrt(QPointF::dotProduct(fleche, fleche));
        const QPointF normale(-dir.y(), dir.x());
        const QPointF pointe = fin - dir * 18.0;
        const QPointF base = pointe - dir * 18.0;
        p.drawPolygon(QPolygonF{pointe, base + normale * 13.0, base - normale * 13.0});

        peindrePastille(p, debut, chiffreTrois());
        peindrePastille(p, fin, chiffreSept());
    }
    p.restore();
}

QPixmap pixmapVide(int taille, qreal dpr, const QColor& fond)
{
    const int cote = static_cast<int>(std::lround(taille * dpr));
    QPixmap pix(cote, cote);
    pix.setDevicePixelRatio(dpr);
    pix.fill(fond);
    return pix;
}

} // namespace

QPixmap logo(qreal dpr)
{
    // Filled opaque first so that the pixmap keeps no alpha channel.
    QPixmap pix = pixmapVide(kTailleLogo, dpr, kFondHaut);
    QPainter p(&pix);
    peindreLogo(p, kTailleLogo, false);
    return pix;
}

QPixmap imageAPropos(qreal dpr)
{
    QPixmap pix = pixmapVide(kTailleAPropos, dpr, Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(kMagenta);
    p.drawEllipse(QRectF(0, 0, kTailleAPropos, kTailleAPropos));

    p.setBrush(kTurquoise);
    p.drawEllipse(QPointF(30, 16), 5.5, 5.5);
    // Opaque pieces, so their overlaps need no merging.
    p.drawRoundedRect(QRectF(25, 25, 10, 22), 3, 3);
    p.drawRoundedRect(QRectF(20, 43, 20, 5), 2, 2);
    p.drawRoundedRect(QRectF(21, 25, 10, 5), 2, 2);
    return pix;
}

QImage imageIcone(int taille)
{
    QImage image(taille, taille, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    peindreLogo(p, taille, true);
    p.end();
    image.convertTo(QImage::Format_ARGB32);
    return image;
}

QIcon iconeApplication()
{
    QIcon icone;
    // Kept in the straight-alpha form, so that the window can hand every size over without
    // converting them again, once for each time it does.
    for (const int taille : kTaillesIcone)
        icone.addPixmap(QPixmap::fromImage(imageIcone(taille), Qt::NoFormatConversion));
    return icone;
}
