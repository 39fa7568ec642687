#!/usr/bin/env python3
"""A speech-dispatcher output module that speaks by writing: each message's text is
appended to a file, followed by a record separator (a message may hold line ends).

speech-dispatcher starts it with the name of its configuration file, whose one line is
the path of that file, and talks to it over standard input and output in its module protocol. Every message
is taken at once, written, and reported begun and ended before the reply to the next
command is read, so the module is never busy: a synthesiser that speaks for a while
refuses a message that comes as it ends the one before, and its words are lost.
"""

import html
import re
import sys

SEPARATOR = '\x1e'
MARK = re.compile(r'<mark\s+name="([^"]*)"\s*/>')
TAG = re.compile(r'<[^>]*>')
# Commands whose text follows, up to a line of a single dot.
SPOKEN = {'SPEAK', 'CHAR', 'KEY', 'SOUND_ICON'}
# Commands whose settings follow the same way, with the replies before and after them.
SETTINGS = {
    'SET': ('203 OK RECEIVING SETTINGS', '203 OK SETTINGS RECEIVED'),
    'AUDIO': ('207 OK RECEIVING AUDIO SETTINGS', '203 OK AUDIO INITIALIZED'),
    'LOGLEVEL': ('207 OK RECEIVING LOGLEVEL SETTINGS', '203 OK LOGLEVEL SET'),
}
REPLIES = {
    'INIT': ['299-writes what it is given to a file', '299 OK LOADED SUCCESSFULLY'],
    'LIST VOICES': ['200-log\ten\tnone', '200 OK VOICE LIST SENT'],
    'QUIT': ['210 OK QUIT'],
}


def send(*lines):
    sys.stdout.write(''.join(line + '\n' for line in lines))
    sys.stdout.flush()


def block(commands):
    """The lines up to the closing dot, a leading dot taken off each (the protocol
    doubles one that starts a line)."""
    lines = []
    for line in commands:
        if line == '.':
            break
        lines.append(line[1:] if line.startswith('.') else line)
    return lines


def speak(text, log):
    """Writes the message's words, then reports it spoken, its index marks passed in
    order: speech-dispatcher sends the next message only after the end."""
    with open(log, 'a', encoding='utf-8') as out:
        out.write(html.unescape(TAG.sub('', text)) + SEPARATOR)
    events = ['701 BEGIN']
    for name in MARK.findall(text):
        events += ['700-' + name, '700 INDEX MARK']
    send(*events, '702 END')


def serve(commands, log):
    for command in commands:
        if command in SPOKEN:
            send('202 OK RECEIVING MESSAGE')
            text = '\n'.join(block(commands))
            send('200 OK SPEAKING')
            speak(text, log)
        elif command in SETTINGS:
            receiving, received = SETTINGS[command]
            send(receiving)
            block(commands)
            send(received)
        elif command in ('STOP', 'PAUSE'):
            # No reply, and no event: every message has ended before the next command
            # is read, so there is nothing to stop, and a stray event would end the
            # message after it.
            pass
        elif command.startswith('DEBUG'):
            send('200 OK DEBUGGING')
        elif command in REPLIES:
            send(*REPLIES[command])
            if command == 'QUIT':
                return
        else:
            send('300 ERR UNKNOWN COMMAND')


def main():
    with open(sys.argv[1], encoding='utf-8') as config:
        log = config.readline().rstrip('\n')
    lines = (line.rstrip('\n') for line in open(sys.stdin.fileno(), encoding='utf-8',
                                                 errors='replace', newline='\n'))
    serve(lines, log)


if __name__ == '__main__':
    main()
