Scribblemark 2, your way to one-liner stardom
I'm not lazy, I'm in energy-saving mode.
My other computer is a pocket calculator.
Smith & Wesson: the original point-and-click interface.
If at first you don't succeed, call it version 1.0.
I used to have a handle on life, but it broke.
The early bird gets the worm; the second mouse gets the cheese.
Never trust an atom. They make up everything.
My dog ate my floppy disk. It took him two bytes.
I'd agree with you, but then we'd both be wrong.
Time flies like an arrow. Fruit flies like a banana.
Why do they call it rush hour when nothing moves?
I told my modem a joke. It didn't get the handshake.
A clean desk is a sign of an empty drawer.
Smyth spelled it with a Y, just to be difficult.
