#pragma once
// The features' requests to the server (the private shop, the dialogue's answers and quest buttons); the game
// stream implements it.
#include "features/shop/ShopItemData.h"
#include "foundation/base/Singleton.h"

#include <span>
#include <string_view>

class IPrivateShopSender : public TAbstractSingleton<IPrivateShopSender>
{
public:
    ~IPrivateShopSender() override = default;

    // Sends the sign (at most 32 characters go out) and the entries in the given order; false when nothing was sent.
    virtual bool SendPrivateShopOpenPacket(std::string_view sign, std::span<const SPrivateShopItem> items) = 0;
    // The chosen answer of the current quest question (one byte goes out).
    virtual bool SendScriptAnswerPacket(int iAnswer) = 0;
    // A click on a quest button.
    virtual bool SendScriptButtonPacket(unsigned int uButtonIndex) = 0;
};
