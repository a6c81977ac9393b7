#include "platform/device_notices.h"

#include <windows.h>

namespace platform {

namespace {

constexpr wchar_t kClassName[] = L"ZentuflashDeviceNotices";

} // namespace

// WM_DEVICECHANGE goes to top-level windows, hidden ones too (a message-only
// window gets no broadcast): a top-level window that is never shown. It is
// answered with 1 at once; onChange runs from the event loop, never inside the
// sent message, where no outgoing COM call may be made (a device library may
// ask COM or WMI while it enumerates).
struct TDeviceNotices::TImpl {
    TDeviceNotices* owner;
    std::function<void()> onChange;
    HWND window = nullptr;

    TImpl(TDeviceNotices* o, std::function<void()> change) : owner(o), onChange(std::move(change)) {}

    static LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message != WM_DEVICECHANGE)
            return DefWindowProcW(hwnd, message, wParam, lParam);
        if (auto* self = reinterpret_cast<TImpl*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA))) {
            // Dropped with the object if it goes first.
            QMetaObject::invokeMethod(
                self->owner, [self] { self->onChange(); }, Qt::QueuedConnection);
        }
        return TRUE;
    }
};

TDeviceNotices::TDeviceNotices(std::function<void()> onChange) : m_impl(new TImpl(this, std::move(onChange)))
{
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = &TImpl::Procedure;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = kClassName;
    // A second object finds the class already there.
    if (RegisterClassExW(&windowClass) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        return;
    m_impl->window =
        CreateWindowExW(0, kClassName, L"", WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr, instance, nullptr);
    if (m_impl->window)
        SetWindowLongPtrW(m_impl->window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(m_impl));
}

TDeviceNotices::~TDeviceNotices()
{
    if (m_impl->window)
        DestroyWindow(m_impl->window);
    delete m_impl;
}

bool TDeviceNotices::IsActive() const
{
    return m_impl->window != nullptr;
}

} // namespace platform
