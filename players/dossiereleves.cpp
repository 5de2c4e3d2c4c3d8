#include "players/dossiereleves.h"

#include "players/citation.h"
#include "players/nomfiche.h"

#include <QSettings>
#include <QStringList>
#include <QVariant>

QString fichierDuReglage()
{
    return QSettings(QSettings::SystemScope, QStringLiteral("complements"),
                     QStringLiteral("complements"))
        .fileName();
}

QString dossierDuReglage()
{
    // The names give the file's place: <system settings folder>/complements/complements.conf.
    const QSettings reglages(QSettings::SystemScope, QStringLiteral("complements"),
                             QStringLiteral("complements"));
    const QVariant valeur = reglages.value(QLatin1String(kCleDossier));
    // An unquoted comma makes the INI reader split the text into a list.
    if (valeur.typeId() == QMetaType::QStringList)
        return valeur.toStringList().join(u',').trimmed();
    return valeur.toString().trimmed();
}

QString choisirDossierEleves(const QString& ligneDeCommande, const QString& reglage)
{
    QString dossier = !ligneDeCommande.isEmpty() ? ligneDeCommande
                      : !reglage.isEmpty()       ? reglage
                                                 : kDossierEleves;
    if (!dossier.endsWith(u'/'))
        dossier += u'/';
    return dossier;
}

QString messageDossierAbsent(const QString& dossier)
{
    return QStringLiteral("Le dossier de la classe « %1 » est introuvable : le serveur de l'école "
                          "est-il connecté ?")
        .arg(citation(dossier, 120));
}
