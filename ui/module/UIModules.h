#pragma once
// The script modules of the interface toolkit; each init function registers its module with the script host.
bool initwndMgr();
bool initgrp();
bool initgrpImage();
bool initgrpText();
