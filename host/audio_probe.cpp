// The host's audio check, in a module of its own: Qt Multimedia and the sound system's libraries
// come with it, and the program loads them only when the application first asks whether sound
// can be played, not before its first screen.
#include <QAudioDevice>
#include <QMediaDevices>
#include <QtGlobal>

extern "C" Q_DECL_EXPORT bool dorv_audio_outputs_available() { return !QMediaDevices::audioOutputs().isEmpty(); }
