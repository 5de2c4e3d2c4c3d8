#pragma once

#include <QLabel>

// The font at which `texte` fits `place`, wrapped at words (and inside a word longer than a
// line): `police` itself when it fits, else smaller, pixel by pixel, down to two thirds of its
// size at most, so that a long message stays whole and readable.
QFont policeQuiTient(QFont police, const QString& texte, QSize place);
// The height `texte` takes in `police`, wrapped as above at `largeur`.
qreal hauteurTexte(const QFont& police, const QString& texte, qreal largeur);

// Set to true on a list that stays hidden: screen readers are then told of no rows in it. Read
// once the window exists, as soon as Annonce is in use.
inline constexpr char kSansLignesAccessibles[] = "sansLignesAccessibles";

// A line that screen readers speak as soon as it changes, without taking the focus: its role is
// a notification, and each message makes it appear afresh, which is what screen readers such as
// Orca read out for notifications. A silent one shows nothing on screen (1 × 1, unpainted), for
// what the window already shows in colours and pictures. A shown one draws its text whole in its
// place at every zoom, in a smaller font for a long message (policeQuiTient).
//
//   auto* annonce = new Annonce(client, Annonce::Silencieuse);
//   annonce->annoncer(QStringLiteral("Bravo !"));
class Annonce : public QLabel {
    Q_OBJECT
public:
    enum Mode { Silencieuse, Affichee };
    Annonce(QWidget* parent, Mode mode);

    void annoncer(const QString& texte);
    Mode mode() const { return m_mode; }
    // The font the text is drawn in: the line's own, or smaller for a long message.
    QFont policeDuTexte() const;

signals:
    // After each message, for whoever follows them in-process.
    void annoncee(const QString& texte);

protected:
    void paintEvent(QPaintEvent* evenement) override;

private:
    Mode m_mode;
};
