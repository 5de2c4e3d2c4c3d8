#include "ui/annonce.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>

namespace {

class AccessibleAnnonce : public QAccessibleWidget {
public:
    explicit AccessibleAnnonce(QWidget* w) : QAccessibleWidget(w, QAccessible::Notification) {}
    QString text(QAccessible::Text t) const override
    {
        // The message itself; before the first one, what the line is for.
        if (t == QAccessible::Name) {
            const QString texte = static_cast<const QLabel*>(widget())->text();
            return texte.isEmpty() ? widget()->accessibleName() : texte;
        }
        return QAccessibleWidget::text(t);
    }
};

// A list that is never shown still reports its rows as showing: such a list is given no rows.
class ListeCachee : public QAccessibleWidget {
public:
    explicit ListeCachee(QWidget* w) : QAccessibleWidget(w, QAccessible::List) {}
};

QAccessibleInterface* fabriqueAnnonce(const QString& classe, QObject* objet)
{
    if (!objet || !objet->isWidgetType())
        return nullptr;
    if (classe == QLatin1String("Annonce"))
        return new AccessibleAnnonce(static_cast<QWidget*>(objet));
    if (objet->property(kSansLignesAccessibles).toBool())
        return new ListeCachee(static_cast<QWidget*>(objet));
    return nullptr;
}

} // namespace

qreal hauteurTexte(const QFont& police, const QString& texte, qreal largeur)
{
    QTextLayout mise(texte, police);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    mise.setTextOption(option);
    qreal hauteur = 0;
    mise.beginLayout();
    for (QTextLine ligne = mise.createLine(); ligne.isValid(); ligne = mise.createLine()) {
        ligne.setLineWidth(largeur);
        hauteur += ligne.height();
    }
    mise.endLayout();
    return hauteur;
}

QFont policeQuiTient(QFont police, const QString& texte, QSize place)
{
    const int depart = police.pixelSize();
    if (depart <= 0)
        return police;
    const int minimum = std::max(1, (depart * 2 + 2) / 3);
    for (int taille = depart;
         taille > minimum && hauteurTexte(police, texte, place.width()) > place.height();) {
        police.setPixelSize(--taille);
    }
    return police;
}

Annonce::Annonce(QWidget* parent, Mode mode) : QLabel(parent), m_mode(mode)
{
    static const bool fabriqueInstallee = [] {
        QAccessible::installFactory(fabriqueAnnonce);
        return true;
    }();
    Q_UNUSED(fabriqueInstallee);
    setObjectName(QStringLiteral("Annonce"));
    setAccessibleName(QStringLiteral("Messages du jeu"));
    setWordWrap(mode == Affichee);
    // What is said quotes names and machine names read from files: never taken for markup.
    setTextFormat(Qt::PlainText);
    setFocusPolicy(Qt::NoFocus);
    if (mode == Silencieuse)
        resize(1, 1);
    // Nothing to say yet.
    setHidden(true);
}

void Annonce::annoncer(const QString& texte)
{
    // Hidden, then shown again with the new words: the appearance is what is read out, so the
    // same words twice in a row are read twice.
    hide();
    setText(texte);
    show();
    QAccessibleEvent alerte(this, QAccessible::Alert);
    QAccessible::updateAccessibility(&alerte);
    emit annoncee(texte);
}

QFont Annonce::policeDuTexte() const
{
    return policeQuiTient(font(), text(), contentsRect().size());
}

void Annonce::paintEvent(QPaintEvent* evenement)
{
    if (m_mode != Affichee)
        return;
    Q_UNUSED(evenement);
    const QRect place = contentsRect();
    QPainter peintre(this);
    peintre.setFont(policeDuTexte());
    peintre.setPen(palette().color(foregroundRole()));
    QTextOption option(alignment());
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    peintre.drawText(QRectF(place), text(), option);
}
