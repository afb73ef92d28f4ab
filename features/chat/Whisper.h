#pragma once
// One whisper conversation: its lines, wrapped to the box width, drawn bottom up inside the box.
#include "foundation/base/Pool.h"
#include "graphics/text/GraphicTextInstance.h"

#include <deque>
#include <string_view>

class CWhisper
{
public:
    enum EWhisperType
    {
        WHISPER_TYPE_CHAT = 0,
        WHISPER_TYPE_GM = 5,
        WHISPER_TYPE_SYSTEM = 255,
    };

    static constexpr DWORD c_dwGMColor = 0xFFFFA100;
    static constexpr DWORD c_dwSystemColor = 0xFFFFC8C8;
    static constexpr DWORD c_dwChatColor = 0xFFFFFFFF;

    struct SChatLine
    {
        CGraphicTextInstance Instance;
    };

    using TPool = CDynamicPool<CWhisper>;
    using TLinePool = CDynamicPool<SChatLine>;

    CWhisper() = default;
    ~CWhisper();
    CWhisper(const CWhisper&) = delete;
    CWhisper& operator=(const CWhisper&) = delete;

    static CWhisper* New();
    // Gives the conversation's lines and the conversation back to their pools.
    static void Delete(CWhisper* pWhisper);
    // Deletes every conversation and whisper line the pools ever made; none may be in use.
    static void DestroySystem();

    void AppendChat(int iType, std::string_view text);
    void Render(float fx, float fy);
    void SetBoxSize(float fWidth, float fHeight);
    void SetPosition(float fPosition);
    void Destroy();

    size_t GetLineCount() const { return m_ChatLineDeque.size(); }
    const SChatLine& GetLine(size_t uIndex) const { return *m_ChatLineDeque[uIndex]; }
    float GetWidth() const { return m_fWidth; }
    float GetHeight() const { return m_fHeight; }
    float GetEndPosition() const { return m_fEndPos; }

    // The first line Render draws (the newest one it shows), or -1 when it draws none.
    long long GetRenderStartLine(float fx, float fy) const;

private:
    void __ArrangeChat();

    float m_fLineStep = 15.0f;
    float m_fWidth = 300.0f;
    float m_fHeight = 120.0f;
    float m_fEndPos = 1.0f;
    std::deque<SChatLine*> m_ChatLineDeque;

    static TPool ms_kPool;
    static TLinePool ms_kLinePool;
};
