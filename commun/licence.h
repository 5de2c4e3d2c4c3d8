#pragma once

// The project's licence as both programs state it after their name and version with --version,
// so that the game and the class report never word it differently. The full text is LICENSE at
// the root; the installed package has it in /usr/share/doc/complements/copyright.
//
//   sortie << "complements " << version << '\n' << QString::fromUtf8(kMentionLicence);

inline constexpr char kMentionLicence[] =
    "Copyright © 2026 L'équipe de Compléments.\n"
    "Licence GPL version 3 ou ultérieure (GPL-3.0-or-later) "
    "<https://www.gnu.org/licenses/gpl-3.0.html>.\n"
    "Ce logiciel est libre : vous pouvez le modifier et le redistribuer.\n"
    "Il n'y a AUCUNE GARANTIE, dans les limites permises par la loi.\n";
