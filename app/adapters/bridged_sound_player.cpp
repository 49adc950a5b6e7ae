/*
 * Carries each play request to the UI thread through the bridge; without a player nothing is sent.
 */
#include "app/adapters/bridged_sound_player.h"

namespace liaison {

BridgedSoundPlayer::BridgedSoundPlayer(std::shared_ptr<UiBridge> bridge, SoundPlayer* player)
    : m_bridge(std::move(bridge))
    , m_player(player)
{
}

void BridgedSoundPlayer::play(const GbkText& file)
{
    // run returns only after the call has run or been dropped, so capturing file by reference
    // holds.
    if (m_player)
        m_bridge->run([&] { m_player->play(file); });
}

} // namespace liaison
