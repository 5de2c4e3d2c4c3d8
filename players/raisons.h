#pragma once

#include <QString>

// The reason a system call failed, in the plain French a pupil or a teacher reads in a message.
QString raisonSysteme(int code);
