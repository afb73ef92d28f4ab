#pragma once
// What a frame holds in view, written beside each screenshot by whoever records it (app/demo/ScreenShotScene.h; only
// the picture checks of the demo and the tour ask for it). Without a writer nothing is written.
#include <functional>
#include <string>

using TScreenShotSceneWriter = std::function<void(const std::string& c_rstrShotPath)>;

void SetScreenShotSceneWriter(TScreenShotSceneWriter fnWriter);
// Called once a screenshot is saved, with its path.
void WriteScreenShotScene(const std::string& c_rstrShotPath);
// The path of a record beside a screenshot: the shot's without its extension, then the given one (".passes").
std::string GetBesideScreenShotPath(const std::string& c_rstrShotPath, const char* c_szExtension);
