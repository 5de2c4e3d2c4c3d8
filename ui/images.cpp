#include "ui/images.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>
#include <array>
#include <cmath>
#include <utility>

namespace {

constexpr int kTailleLogo = 126;
constexpr int kTailleAPropos = 60;
constexpr std::array kTaillesIcone{16, 22, 24, 32, 48, 64, 128};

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

// Digits drawn as strokes in a 10 × 16 box, so they do not depend on the fonts installed.
QPainterPath chiffreTrois()
{
    QPainterPath c;
    const QRectF haut(1.5, 0.5, 7.0, 7.0);
    const QRectF bas(1.0, 7.5, 8.5, 8.0);
    c.arcMoveTo(haut, 155.0);
    c.arcTo(haut, 155.0, -245.0);
    c.arcMoveTo(bas, 90.0);
    c.arcTo(bas, 90.0, -250.0);
    return c;
}

QPainterPath chiffreSept()
{
    QPainterPath c;
    c.moveTo(1.0, 1.0);
    c.lineTo(9.0, 1.0);
    c.lineTo(3.5, 15.0);
    return c;
}

void peindrePastille(QPainter& p, QPointF centre, const QPainterPath& chiffre)
{
    constexpr qreal rayon = 17.0;
    constexpr qreal echelle = 1.45; // digit box to disc
    p.setPen(QPen(kBordPastille, 3.0));
    p.setBrush(kPastille);
    p.drawEllipse(centre, rayon, rayon);

    p.save();
    p.translate(centre - QPointF(5.0, 8.0) * echelle);
    p.scale(echelle, echelle);
    p.setPen(QPen(kChiffre, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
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
        p.setPen(QPen(kBordure, 4.0));
        p.setBrush(degrade);
        p.drawRoundedRect(QRectF(2, 2, kTailleLogo - 4, kTailleLogo - 4), 24, 24);
    } else {
        p.fillRect(QRectF(0, 0, kTailleLogo, kTailleLogo), degrade);
    }

    const QPointF debut(29, 30);
    const QPointF fin(97, 96);
    const QPolygonF z{debut, QPointF(98, 34), QPointF(28, 92), fin};
    p.setPen(QPen(kZ, detaille ? 12.0 : 18.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(z);

    if (detaille) {
        // Arrowhead on the last stroke, its tip at the 7.
        const QPointF dir = (fin - z[2]) / std::hypot(fin.x() - z[2].x(), fin.y() - z[2].y());
        const QPointF normale(-dir.y(), dir.x());
        const QPointF pointe = fin - dir * 18.0;
        const QPointF base = pointe - dir * 18.0;
        p.setPen(Qt::NoPen);
        p.setBrush(kZ);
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
