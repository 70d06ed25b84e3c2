#pragma once

// The embedded background picture as the editor reads it. Kept in a translation
// unit of its own so that a test build can link the editor with other bytes.
struct BackgroundPicture
{
    const void* data;
    int size;
};

BackgroundPicture getBackgroundPicture() noexcept;
