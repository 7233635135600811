There are 10 kinds of people: those who read binary and those who don't.
Press any key to continue, or any other key to quit.
To err is human; to really foul things up takes a computer.
Backups? We don't need no stinking backups!
Keyboard not found. Press F1 to continue.
It works on my machine.
640K ought to be enough for everybody.
Real programmers count from zero.
A bug is just an undocumented feature.
Abort, Retry, Ignore, Panic?
Have you tried turning it off and on again?
C:\> format c: /u   ...oops.
