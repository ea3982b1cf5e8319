#!/usr/bin/env python3
"""web_guide.py GUIDE OUT: the site's guide page ("Anleitung") made from data/Tonalvia.txt.

The text is the desktop program's guide, word for word, except where it speaks of the window
(its keys, the title bar, --ear, the folders and F12): there the page says what the browser
edition offers instead. Those passages are the table PAGE_TEXT below, each an exact passage of
the guide and its replacement; a passage the guide no longer holds stops the build, so an edit
of the guide never leaves the page telling of the window unnoticed.

The page is German, UTF-8, with its own small style sheet inline, readable on a phone: the
guide's paragraphs flow with the width, its lists are lists, its tables keep their columns
(scrolling sideways where the screen is narrow), and each numbered section has the anchor
#abschnitt-N (the error messages are #abschnitt-5).
"""
import html
import re
import sys

# (passage of Tonalvia.txt, what the page says instead). Each passage must occur exactly once.
PAGE_TEXT = [
    (
        """\
Jeder beendete Test, mit Ergebnis oder mit einem der beiden Fehler-
bildschirme, wird mit Datum, Uhrzeit und Ohr in der Datei
Tonalvia-Ergebnisse.csv neben Tonalvia.dat festgehalten (Semikolons und
Dezimalkomma: eine Tabellenkalkulation öffnet sie als Spalten). Die Spalte
"Altersband" sagt, wo das Diagramm der Informationsseiten den Mittelwert
einordnet, etwa "im Diagramm typisch für etwa 31 bis 52 Jahre": eine grobe
Orientierung, keine Diagnose. Die neuesten 1000 Ergebnisse bleiben
erhalten; "tonalvia --results" zeigt sie als Tabelle. Kann ein Ergebnis
nicht gespeichert werden (Datei schreibgeschützt, Datenträger voll), sagt
es die Titelzeile einige Sekunden lang; der Test selbst bleibt davon
unberührt.
""",
        """\
Jeder beendete Test, mit Ergebnis oder mit einem der beiden
Fehlerbildschirme, wird mit Datum, Uhrzeit und dem gewählten Ohr im
Speicher des Browsers festgehalten, neben der Einstellungsdatei; die
neuesten 1000 bleiben erhalten. Sobald eines gespeichert ist, zeigt die
Seite neben dem Bildschirm (auf dem Telefon unter den Tasten) "Ihre
Ergebnisse": die Liste, das neueste zuerst, mit Ohr, Ergebnis und
Altersband, und ein kleines Diagramm der Mittelwerte über die Zeit, eine
Linie je Ohr. Die Spalte "Altersband" sagt, wo das Diagramm der
Informationsseiten den Mittelwert einordnet, etwa "im Diagramm typisch für
etwa 31 bis 52 Jahre": eine grobe Orientierung, keine Diagnose. "Als
Tabelle herunterladen" gibt die Datei Tonalvia-Ergebnisse.csv (Semikolons
und Dezimalkomma: eine Tabellenkalkulation öffnet sie als Spalten);
einzelne Ergebnisse oder alle lassen sich nach einer Rückfrage löschen.
Ein beschädigter Eintrag wird übersprungen und gezählt. Der Test selbst
bleibt davon unberührt.
""",
    ),
    (
        """\
 - Findet Tonalvia beim Start kein Tonausgabegerät, sagt es das auf einer
   eigenen Seite vor dem Programm, und die Titelzeile des Fensters zeigt
   "Ton aus". Ohne Ton ist ein Hörtest sinnlos: Schließen Sie Kopfhörer an;
   sobald ein Gerät bereitsteht, spielt Tonalvia darauf. Das gilt auch, wenn
   die Kopfhörer während des Programms abgezogen werden.
""",
        """\
 - Der Browser spielt den Ton der Seite erst nach der ersten Taste oder dem
   ersten Tippen; ein Hinweis neben dem Bildschirm sagt das. Kann der
   Browser keinen Ton abspielen, beginnt der Hinweis mit "Ton aus". Ohne
   Ton ist ein Hörtest sinnlos: Schließen Sie die Kopfhörer vor dem Test
   an. Von einem anderen Gerät aus öffnen Sie die Seite über eine Adresse
   mit https:// (oder auf dem Gerät selbst über localhost): Über http://
   aus dem Heimnetz spielen Browser keinen Ton.
""",
    ),
    (
        """\
Tasten des Fensters (das Programm selbst sieht sie nie):

  F11 oder Alt+ENTER   Vollbild ein und aus
  F12                  das Bild als PNG-Datei speichern (siehe Abschnitt 6)
  Strg+L, Strg+R,      Ton nur links, nur rechts, beidseitig
  Strg+B               (siehe Abschnitt 3)

Das Fenster zu schließen beendet das Programm sofort, ohne zu speichern.
""",
        """\
Neben dem Bildschirm der Seite (das Programm selbst sieht sie nie):

  Vollbild                  Vollbild ein und aus (auch F11)
  Bildschirmfoto speichern  das Bild als PNG-Datei (siehe Abschnitt 6)
  Tonaufnahme speichern     was die Seite gespielt hat, als WAV-Datei
                            (höchstens die letzten 10 Minuten)
  beide Ohren, linkes Ohr,  Ton beidseitig, nur links, nur rechts
  rechtes Ohr               (siehe Abschnitt 3)
  Bildschirmtasten          Tasten zum Tippen (siehe unten)

Tasten mit Strg oder Alt und F12 bleiben die des Browsers. Auf Telefon
und Tablet, oder mit "Bildschirmtasten", stehen unter oder neben dem
Bildschirm die Ziffern, ENTER, ESC, Rücktaste, TAB, die Pfeile und eine
breite Leertaste; sie wirken wie die Tasten des PCs und wiederholen sich,
wenn Sie sie halten. Die Taste mit der Tastatur holt die Tastatur des
Telefons für Texteingaben.

Die Seite zu schließen beendet das Programm sofort, ohne zu speichern.
""",
    ),
    (
        """\
  tonalvia --ear left     Ton nur im linken Ohr
  tonalvia --ear right    Ton nur im rechten Ohr
  tonalvia --ear both     Ton in beiden Ohren (so startet es sonst auch)

Während das Programm läuft, schalten Strg+L (links), Strg+R (rechts) und
Strg+B (beide) um; die Titelzeile des Fensters nennt das Ohr, zum Beispiel
"Tonalvia — linkes Ohr". Das Startmenü der Arbeitsumgebung bietet dafür
auch zwei eigene Einträge. Vergleichen Sie die Ergebnisse beider Ohren:
liegen sie weit auseinander, lassen Sie das Gehör prüfen.
""",
        """\
  ?ear=left     Ton nur im linken Ohr
  ?ear=right    Ton nur im rechten Ohr
  ?ear=both     Ton in beiden Ohren (so startet die Seite sonst auch)

Hängen Sie das an die Adresse der Seite an, oder wählen Sie neben dem
Bildschirm "beide Ohren", "linkes Ohr" oder "rechtes Ohr", auch während
das Programm läuft; darüber steht das gewählte Ohr, zum Beispiel "Ton
auf: linkes Ohr". Der Browser merkt sich die Wahl. Vergleichen Sie die
Ergebnisse beider Ohren: liegen sie weit auseinander, lassen Sie das Gehör
prüfen.
""",
    ),
    (
        """\
Tonalvia liest beim Start die Datei Tonalvia.dat im Ordner, in dem es
läuft, und schreibt sie jedes Mal neu, wenn Sie die Grundeinstellungen mit
"9 Fertig" verlassen. Ohne gültige Datei startet es nicht.

 - Aus dem Startmenü der Arbeitsumgebung (tonalvia-launch) läuft es im
   Ordner ~/.local/share/tonalvia (genauer $XDG_DATA_HOME/tonalvia); beim
   ersten Start kommen die gelieferte Tonalvia.dat und diese Anleitung
   dorthin.
 - Mit ./run.sh aus dem Quellordner läuft es im Ordner work/.
 - Von Hand gestartet, läuft es im aktuellen Ordner.
""",
        """\
Tonalvia liest beim Start die Datei Tonalvia.dat und schreibt sie jedes
Mal neu, wenn Sie die Grundeinstellungen mit "9 Fertig" verlassen. Ohne
gültige Datei startet es nicht.

Auf der Seite liegt die Datei im Speicher des Browsers, beim ersten Besuch
eine Kopie der gelieferten. Neben dem Bildschirm, unter "Einstellungsdatei
Tonalvia.dat":

 - "Herunterladen" speichert die Datei, wie sie gerade gilt.
 - "Laden …" startet das Programm neu mit einer Datei Ihrer Wahl; sie
   ersetzt die gespeicherte erst, wenn das Programm sie angenommen hat.
 - "Auslieferungszustand" kehrt zur gelieferten Datei zurück.
""",
    ),
    (
        """\
    Die Datei fehlt im Ordner, ist nicht lesbar (keine Leserechte, ein
    Ordner dieses Namens) oder endet vor dem zwölften Feld. Starten Sie
    das Programm im Ordner Ihrer Datei, oder fangen Sie neu an (unten).
""",
        """\
    Die Datei ist nicht lesbar oder endet vor dem zwölften Feld. Laden
    Sie eine gültige Datei, oder fangen Sie neu an (unten).
""",
    ),
    (
        """\
    Beim Verlassen der Grundeinstellungen konnte die Datei nicht
    geschrieben werden (schreibgeschützt, kein Platz, Ordner ohne
    Schreibrecht). Die gewählten Werte gelten bis zum Programmende und
    sind beim nächsten Start verloren. Machen Sie Platz oder die Datei
    beschreibbar und verlassen Sie die Grundeinstellungen erneut.
""",
        """\
    Auf der Seite erscheint diese Meldung nicht: Kann der Browser die
    Datei nicht speichern (sein Speicher ist voll, oder er erlaubt keinen,
    etwa im privaten Modus), sagt es ein Hinweis neben dem Bildschirm. Die
    gewählten Werte gelten dann nur bis zum Neuladen der Seite.
""",
    ),
    (
        """\
Das Fenster zeigt eine solche Meldung, bis Sie eine Taste drücken.

Startet Tonalvia aus dem Startmenü nicht, nennt eine Meldung "Tonalvia kann
nicht starten: ..." den Grund: kein Platz auf dem Datenträger für die
Einstellungsdatei, ein Ordner, der sich nicht anlegen lässt, oder ein
unvollständig installiertes Programm.

Neu anfangen: Kopieren Sie die gelieferte Datei über Ihre.

 - Installiert: cp /usr/share/tonalvia/Tonalvia.dat ~/.local/share/tonalvia/
   (oder löschen Sie ~/.local/share/tonalvia/Tonalvia.dat; tonalvia-launch
   legt beim nächsten Start eine neue Kopie an).
 - Im Quellordner: cp data/Tonalvia.dat work/
""",
        """\
Die Seite zeigt eine solche Meldung, bis Sie eine Taste drücken; danach
startet "Neu starten" neben dem Bildschirm das Programm von vorn.

Kann die Seite das Programm nicht laden, sagt es ein Hinweis neben dem
Bildschirm; laden Sie die Seite dann neu.

Neu anfangen: Wählen Sie neben dem Bildschirm "Auslieferungszustand"; das
Programm startet dann mit der gelieferten Datei neu.
""",
    ),
    (
        """\
6. Bilder mit F12
-----------------

F12 speichert den Bildschirm als tonalvia-JJJJ-MM-TT-HHMMSS.png. Aus dem
Startmenü gestartet landen die Bilder im Bilderordner (xdg-user-dir
PICTURES, meist ~/Bilder), wo es keinen gibt im Ordner der
Einstellungsdatei; von Hand gestartet im aktuellen Ordner, oder im Ordner,
den die Umgebungsvariable TONALVIA_PICTURES_DIR nennt.
""",
        """\
6. Bilder vom Bildschirm
------------------------

"Bildschirmfoto speichern" neben dem Bildschirm speichert das Bild, wie
F12 im Fenster des Programms, als tonalvia-JJJJ-MM-TT-HHMMSS.png; der
Browser legt es ab wie jeden Download, meist im Ordner Downloads.
""",
    ),
]

STYLE = """\
:root { color-scheme: dark; }
body { margin: 0 auto; max-width: 46rem; padding: 0.75rem 1rem 3rem;
  background: #111; color: #e6e6e6; font: 1.05rem/1.5 system-ui, sans-serif; }
h1 { font-size: 1.35rem; line-height: 1.3; color: #ffff55; }
h2 { font-size: 1.15rem; margin-top: 2rem; color: #ffff55; }
a { color: #8cc8ff; }
nav a, .back { display: inline-block; padding: 0.65rem 0; line-height: 1.3; }
nav ol { padding-left: 1.5rem; margin: 0; }
nav li { margin: 0; }
pre { overflow-x: auto; background: #1c1c1c; padding: 0.5rem 0.75rem; font-size: 0.85rem;
  line-height: 1.35; }
.msg { font-family: ui-monospace, monospace; white-space: pre-wrap; margin: 1rem 0 0.25rem;
  color: #ffff55; font-size: 0.9rem; }
dd { margin: 0 0 0 1.25rem; }
ul { padding-left: 1.25rem; }
li { margin: 0.35rem 0; }
"""


class GuideError(Exception):
    pass


def page_text(text):
    """The guide with the window's passages replaced by the page's."""
    for old, new in PAGE_TEXT:
        count = text.count(old)
        if count != 1:
            first = old.strip().splitlines()[0]
            raise GuideError(f"the guide holds the passage beginning {first!r} {count} times, "
                             "not once: bring web_guide.py's PAGE_TEXT up to date")
        text = text.replace(old, new)
    return text


def inline(text):
    out = html.escape(text, quote=False)
    return re.sub(r"Abschnitt (\d+)", r'<a href="#abschnitt-\1">Abschnitt \1</a>', out)


def rule(line, char):
    s = line.strip()
    return len(s) >= 3 and set(s) == {char}


def quoted(line):
    """A message as the screen shows it: a whole line in quotes."""
    return len(line) >= 2 and line.startswith('"') and line.endswith('"')


def blocks(text):
    block = []
    for line in text.split("\n"):
        if line.strip():
            block.append(line.rstrip())
        elif block:
            yield block
            block = []
    if block:
        yield block


def render(text):
    """(title, table of contents, body) of the guide as HTML."""
    title = None
    toc = []
    body = []
    for lines in blocks(text):
        if len(lines) >= 2 and (rule(lines[1], "=") or rule(lines[1], "-")):
            head = lines[0].strip()
            if rule(lines[1], "="):
                title = head
                body.append(f"<h1>{inline(head)}</h1>")
            else:
                number = re.match(r"(\d+)\.", head)
                anchor = f"abschnitt-{number.group(1)}" if number else f"teil-{len(toc) + 1}"
                toc.append((anchor, head))
                body.append(f'<h2 id="{anchor}">{inline(head)}</h2>')
            lines = lines[2:]
            if not lines:
                continue
        first = lines[0]
        if first.startswith(" - "):
            items = []
            for line in lines:
                if line.startswith(" - "):
                    items.append([line[3:].strip()])
                else:
                    items[-1].append(line.strip())
            body.append("<ul>\n" + "\n".join(f"<li>{inline(' '.join(i))}</li>" for i in items)
                        + "\n</ul>")
        elif quoted(first):
            # Messages as the screen shows them, each followed by what it means.
            parts = []
            for line in lines:
                kind = "msg" if quoted(line) else "dd"
                if parts and parts[-1][0] == kind:
                    parts[-1][1].append(line)
                else:
                    parts.append((kind, [line]))
            out = []
            for kind, group in parts:
                if kind == "msg":
                    out.append('<dt class="msg">' + "\n".join(inline(g) for g in group) + "</dt>")
                else:
                    out.append("<dd>" + inline(" ".join(g.strip() for g in group)) + "</dd>")
            body.append("<dl>\n" + "\n".join(out) + "\n</dl>")
        elif first.startswith("  "):
            indent = min(len(line) - len(line.lstrip(" ")) for line in lines)
            body.append("<pre>" + "\n".join(inline(line[indent:]) for line in lines) + "</pre>")
        else:
            body.append(f"<p>{inline(' '.join(line.strip() for line in lines))}</p>")
    if title is None:
        raise GuideError("the guide has no title (a line underlined with =)")
    return title, toc, body


def page(text):
    title, toc, body = render(page_text(text))
    nav = "\n".join(f'<li><a href="#{a}">{inline(re.sub(r"^[0-9]+[.] *", "", h))}</a></li>'
                    for a, h in toc)
    return f"""\
<!doctype html>
<html lang="de">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Anleitung – Tonalvia</title>
<meta name="theme-color" content="#1c1c1c">
<link rel="icon" href="favicon.ico">
<style>
{STYLE}</style>
</head>
<body>
<p><a class="back" href="./">Zurück zu Tonalvia</a></p>
<main>
{body[0]}
<nav aria-label="Inhalt">
<ol>
{nav}
</ol>
</nav>
{chr(10).join(body[1:])}
</main>
<p><a class="back" href="./">Zurück zu Tonalvia</a></p>
</body>
</html>
"""


def main(argv):
    if len(argv) != 2:
        print("usage: web_guide.py GUIDE OUT", file=sys.stderr)
        return 2
    try:
        raw = open(argv[0], "rb").read()
        try:
            text = raw.decode("utf-8")
        except UnicodeDecodeError as e:
            raise GuideError(f"not UTF-8 at byte {e.start}") from None
        out = page(text.replace("\r\n", "\n"))
    except (OSError, GuideError) as e:
        print(f"web_guide.py: {argv[0]}: {e}", file=sys.stderr)
        return 1
    with open(argv[1], "w", encoding="utf-8") as f:
        f.write(out)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
