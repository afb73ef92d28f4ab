#pragma once
// The motion list of a race folder ("motlist.txt"): a line per motion, "<word> <motion name> <script file> <weight>".
#include "platform/Types.h"

#include <string>

class CRaceData;

// Registers every listed motion in the general mode with prefix + file name, then the normal attack. False, with
// nothing registered, when the file cannot be read.
bool LoadRaceMotionList(CRaceData* pRaceData, const std::string& c_rstrPrefix, const std::string& c_rstrFileName);

// The motion number of a motion list name, with the name's last one or two characters dropped when it has no
// match of its own; false when none matches.
bool FindRaceMotionListName(const std::string& c_rstrName, WORD* pwMotionIndex);
