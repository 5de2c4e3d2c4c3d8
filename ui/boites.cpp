#include "ui/boites.h"

#include "ui/reglages.h"

#include <QPushButton>

void direDansUneBoite(QWidget* parent, const QString& texte, QMessageBox::Icon icone,
                      const QString& titre)
{
    QMessageBox boite(icone,
                      titre.isEmpty() ? QString::fromUtf8(reglages::kTitreApplication) : titre,
                      texte, QMessageBox::Ok, parent);
    // Texts quote names read from files, and refusals name « < »: shown as plain text.
    boite.setTextFormat(Qt::PlainText);
    boite.exec();
}

bool erreurFautIlQuitter(QWidget* parent, const QString& message)
{
    QMessageBox boite(QMessageBox::Critical, QString::fromUtf8(reglages::kTitreApplication),
                      message, QMessageBox::Ok | QMessageBox::Cancel, parent);
    // A message quotes names and machine names read from files: never taken for markup.
    boite.setTextFormat(Qt::PlainText);
    boite.button(QMessageBox::Cancel)->setText(QStringLiteral("Quitter le jeu"));
    boite.setDefaultButton(QMessageBox::Ok);
    // Escape keeps the game going; only the explicit button ends it.
    boite.setEscapeButton(QMessageBox::Ok);
    return boite.exec() == QMessageBox::Cancel;
}
