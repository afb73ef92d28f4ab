#pragma once
// Module grp: immediate drawing, render states, cameras, screenshots and text bars for the interface scripts.
bool initgrp();
