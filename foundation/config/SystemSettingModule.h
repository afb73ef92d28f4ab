#pragma once
// Module systemSetting: the option screens' access to the client settings.
bool initsystemSetting();
