#pragma once
// Opens the player's private shop on the server; the game stream implements it.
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
};
